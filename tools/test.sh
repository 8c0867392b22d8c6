#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a plain build, the same suite under
# AddressSanitizer+UBSan, the suites with threads of their own under ThreadSanitizer, then a short
# fuzzing run of every reader of outside bytes (tools/fuzz.sh). NORVIK_TEST_BUILDS picks a subset
# ("plain asan tsan fuzz" by default); NORVIK_FUZZ_SECONDS sets the fuzzing time per target (5).
#
# The builds follow one another so that the two cores are never idle: while one build's tests
# run (most of their time is waiting on servers, timers and child programs), the next build
# compiles at a lower priority. Two builds' tests never run at once: they share the loopback
# addresses of the mirror farms. The last line is
#   ci: total=<s> plain=<s> asan=<s> tsan=<s> fuzz=<s> tests=<n>
# where each build's seconds run from the start of its compile to the end of its tests (so they
# overlap) and tests counts every test run in every build.
set -euo pipefail
cd "$(dirname "$0")/.."

builds=${NORVIK_TEST_BUILDS:-plain asan tsan fuzz}
fuzz_seconds=${NORVIK_FUZZ_SECONDS:-5}
# Most tests wait far more than they compute, so more run at once than there are cores.
test_jobs=${NORVIK_TEST_JOBS:-$(($(nproc) * 2))}
# Keeps the suites that run a whole setup apart from those whose programs its guard would end.
resources=$PWD/tests/ctest-resources.json
# The sanitizer builds compile at -O1 with line tables only, as the sanitizers advise: half the
# compile time of -O2 with full debug information, and reports still name file and line.
checked=(-DNORVIK_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1")

tools/build.sh --packages-only

status=0
total_tests=0
declare -A seconds started
tests_pid=
tests_kind=

# Waits for the build whose tests run in the background and takes in its result.
finish_tests() {
    [ -n "$tests_pid" ] || return 0
    local result=0 dir=$1 log
    wait "$tests_pid" || result=$?
    log=$dir/ctest.log
    seconds[$tests_kind]=$((SECONDS - started[$tests_kind]))
    count=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -1)
    total_tests=$((total_tests + ${count:-0}))
    if [ "$result" -ne 0 ]; then
        echo "=== test.sh: $tests_kind tests FAILED (${seconds[$tests_kind]} s); their output:"
        sed -n '/The following tests FAILED/,$p;/\*\*\*Failed\|\*\*\*Timeout\|\*\*\*Exception/p' "$log" |
            head -n 60
        grep -n -A40 'Failure\|ERROR: .*Sanitizer\|WARNING: ThreadSanitizer' "$log" | head -n 400 || true
        status=1
    else
        echo "=== test.sh: $tests_kind tests passed: $(grep -h 'tests passed' "$log") (${seconds[$tests_kind]} s)"
    fi
    tests_pid=
}

previous_dir=
for kind in $builds; do
    started[$kind]=$SECONDS
    case "$kind" in
        plain) dir=build; options=(-DNORVIK_SANITIZE=) ;;
        asan)  dir=build-asan; options=(-DNORVIK_SANITIZE=address "${checked[@]}") ;;
        tsan)  dir=build-tsan; options=(-DNORVIK_SANITIZE=thread "${checked[@]}") ;;
        fuzz)  dir=build-fuzz ;;
        *) echo "test.sh: unknown build '$kind'" >&2; exit 2 ;;
    esac
    echo "=== test.sh: $kind build in $dir (at ${SECONDS} s)"
    # A build compiled while tests run gives way to them.
    niceness=0
    [ -z "$tests_pid" ] || niceness=10
    if [ "$kind" = fuzz ]; then
        nice -n "$niceness" tools/fuzz.sh --build-only || status=1
    else
        # The mirror farm makes its test CA there; the test build's HTTPS transfers trust it.
        nice -n "$niceness" tools/build.sh "$dir" "${options[@]}" \
            -DNORVIK_CA_BUNDLE="$PWD/$dir/test-ca/ca.pem" || status=1
    fi
    finish_tests "$previous_dir"
    echo "=== test.sh: $kind tests start (at ${SECONDS} s)"
    if [ "$kind" = fuzz ]; then
        tools/fuzz.sh "$fuzz_seconds" || status=1
        seconds[fuzz]=$((SECONDS - started[fuzz]))
        continue
    fi
    (cd "$dir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --output-on-failure -j"$test_jobs" \
            --resource-spec-file "$resources" > ctest.log 2>&1) &
    tests_pid=$!
    tests_kind=$kind
    previous_dir=$dir
done
finish_tests "$previous_dir"

echo "=== test.sh: done in ${SECONDS} s"
echo "ci: total=${SECONDS} plain=${seconds[plain]:-0} asan=${seconds[asan]:-0}" \
    "tsan=${seconds[tsan]:-0} fuzz=${seconds[fuzz]:-0} tests=${total_tests}"
exit $status
