#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: a plain build, then the same suite under
# AddressSanitizer+UBSan and under ThreadSanitizer. NORVIK_TEST_BUILDS picks a subset
# ("plain asan tsan" by default).
set -euo pipefail
cd "$(dirname "$0")/.."

builds=${NORVIK_TEST_BUILDS:-plain asan tsan}
jobs=$(nproc)
status=0
# The sanitizer builds compile at -O1 with line tables only, as the sanitizers advise: half the
# compile time of -O2 with full debug information, and reports still name file and line.
checked=(-DNORVIK_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1")
for kind in $builds; do
    case "$kind" in
        plain) dir=build; options=(-DNORVIK_SANITIZE=) ;;
        asan)  dir=build-asan; options=(-DNORVIK_SANITIZE=address "${checked[@]}") ;;
        tsan)  dir=build-tsan; options=(-DNORVIK_SANITIZE=thread "${checked[@]}") ;;
        *) echo "test.sh: unknown build '$kind'" >&2; exit 2 ;;
    esac
    echo "=== test.sh: $kind build in $dir (at ${SECONDS} s)"
    # The mirror farm makes its test CA there; the test build's HTTPS transfers trust it.
    tools/build.sh "$dir" "${options[@]}" -DNORVIK_CA_BUNDLE="$PWD/$dir/test-ca/ca.pem"
    if ! (cd "$dir" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
            ctest --output-on-failure -j"$jobs"); then
        echo "=== test.sh: $kind build FAILED"
        status=1
    fi
done
echo "=== test.sh: done in ${SECONDS} s"
exit $status
