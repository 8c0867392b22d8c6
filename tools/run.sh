#!/usr/bin/env bash
# The main job: builds the setup and the demo product, serves the demo's setup file from a mirror
# farm on loopback and installs it in the setup's real window; the demo setup's statistics and
# crash reports go to the farm's recording report service, so nothing leaves the machine. With no
# display the window opens on a private Xvfb, the countdown installs by itself and every page is
# photographed. Whatever way the setup ends (Ctrl+C included), the farm and the private display
# are stopped. At the end it says which reports arrived and, asked, runs the uninstall command.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=build
subnet=${NORVIK_FARM_SUBNET:-127.0.0}
key_path="var/lib/norvik-setup/registry/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall"
key_name="Norvik Zentaro Downloader"
window_title="Norvik Zentaro Downloader Installer"

say() { echo "run.sh: $*"; }
fail() {
    echo "run.sh: $*" >&2
    exit 1
}

# Run by root, the setup splits at once: the window side drops to the person behind sudo (or stays
# root for a root login) and a root helper does the machine-wide steps. Run by a person, the setup
# asks for administrator rights itself, through pkexec (the desktop's polkit password dialog),
# before its window opens; the mirror farm, which listens on ports 80 and 443, runs through sudo.
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    [ -x /usr/bin/pkexec ] ||
        fail "the setup asks for administrator rights through /usr/bin/pkexec, which is missing: install policykit-1 or run tools/run.sh as root."
    command -v sudo >/dev/null ||
        fail "the mirror farm listens on ports 80 and 443 and needs root, and sudo is missing: run tools/run.sh as root."
    say "the mirror farm listens on ports 80 and 443: it runs through sudo. The setup runs as you and asks for administrator rights through pkexec."
    as_root=(sudo --preserve-env=NORVIK_SYSTEM_ROOT)
    "${as_root[@]}" true || fail "sudo refused: run tools/run.sh as root or as a user who may use sudo."
fi

# The uninstall entry's command as registered, empty when nothing is registered.
registered_uninstall_command() {
    "${as_root[@]}" python3 -c '
import json, sys
try:
    values = json.load(open(sys.argv[1]))["values"]
except (OSError, ValueError, KeyError):
    sys.exit(0)
for value in values:
    if value.get("name") == sys.argv[2]:
        print(value.get("text", ""))
' "${NORVIK_SYSTEM_ROOT:-}/$key_path/$key_name/.values" UninstallString 2>/dev/null || true
}

# Runs the registered uninstall command and shows what it printed.
run_uninstall() {
    local command output status
    command=$(registered_uninstall_command)
    [ -n "$command" ] || fail "nothing is registered: there is no uninstall entry for $key_name."
    say "running the uninstall command: $command"
    output=$("${as_root[@]}" bash -c "$command" 2>&1) && status=0 || status=$?
    sed 's/^/  uninstaller: /' <<<"$output"
    [ "$status" -eq 0 ] || fail "the uninstaller ended with status $status."
}

# tools/run.sh --uninstall: runs the registered uninstall command and shows what it printed.
if [ "${1:-}" = "--uninstall" ]; then
    run_uninstall
    exit 0
fi

# One run at a time: a second one would find the farm's addresses taken.
mkdir -p "$build"
exec 9>"$build/run.lock"
flock -n 9 ||
    fail "another tools/run.sh is running (the mirror farm's addresses $subnet.2 to $subnet.8 are taken); wait until it ends."

# The desktop user whose home the setup works in.
desktop_home=$HOME
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ]; then
    desktop_home=$(getent passwd "$SUDO_UID" | cut -d: -f6)
fi
documents=$desktop_home/Documents
dirs_file=$desktop_home/.config/user-dirs.dirs
if [ -f "$dirs_file" ]; then
    listed=$(sed -n 's/^XDG_DOCUMENTS_DIR="\(.*\)"$/\1/p' "$dirs_file" | tail -1)
    [ -z "$listed" ] || documents=${listed/\$HOME/$desktop_home}
fi
install_log="$documents/Norvik Zentaro Downloader/Log/install.log"

NORVIK_BUILD_TARGETS="norvik-setup norvik-setup-demo" tools/build.sh "$build" \
    -DNORVIK_CA_BUNDLE="$repo/$build/test-ca/ca.pem" -DNORVIK_DEMO_FARM_SUBNET="$subnet" 9>&-

# The demo setup's statistics host: the address of the farm's report service.
report_host=$(sed -n 's/^NORVIK_DEMO_STATISTICS_HOST_IN_USE:INTERNAL=//p' "$build/CMakeCache.txt")
[ -n "$report_host" ] || fail "the build names no statistics host for the demo setup."
stamp=$(date +%Y%m%d-%H%M%S)
reports=$repo/$build/reports/$stamp

work=$(mktemp -d /tmp/norvik-run.XXXXXX)
farm_state=$work/farm
setup_pid=
xvfb_pid=
farm_started=
stop_everything() {
    trap - EXIT INT TERM
    [ -z "$setup_pid" ] || kill -TERM "$setup_pid" 2>/dev/null || true
    [ -z "$setup_pid" ] || wait "$setup_pid" 2>/dev/null || true
    if [ -n "$farm_started" ]; then
        "${as_root[@]}" python3 tools/mirror-farm/farm.py stop --state "$farm_state" >/dev/null ||
            echo "run.sh: the mirror farm did not stop cleanly (see $farm_state)" >&2
    fi
    [ -z "$xvfb_pid" ] || { kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; } || true
    "${as_root[@]}" rm -rf "$work"
}
trap stop_everything EXIT
trap 'echo "run.sh: interrupted" >&2; exit 130' INT TERM

# The mirrors share a rate limit sized so that the download takes about 5 s: long enough to see
# the ring, the speed and the close question, however fast loopback is.
package="$repo/$build/demo/NorvikZentaroDownloader_x86.exe"
package_size=$(stat -c %s "$package")
rate=$((package_size / 5 / 5 + 1))
cat >"$work/farm.json" <<JSON
{
  "file": "$package",
  "mirrors": [
    {"address": "$subnet.2", "kind": "fault", "rate": $rate},
    {"address": "$subnet.3", "kind": "fault", "rate": $rate},
    {"address": "$subnet.4", "kind": "fault", "rate": $rate},
    {"address": "$subnet.5", "kind": "fault", "rate": $rate},
    {"address": "$subnet.6", "kind": "fault", "rate": $rate},
    {"address": "$subnet.7", "kind": "fault", "rate": $rate,
     "file": "$repo/$build/demo/cdn.zentaro.example-setup.exe"}
  ],
  "reports": {"address": "$report_host", "records": "$reports"}
}
JSON
farm_started=yes
"${as_root[@]}" python3 tools/mirror-farm/farm.py start --state "$farm_state" \
    --config "$work/farm.json" --ca "$repo/$build/test-ca/ca.pem" --owner $$ 9>&- ||
    fail "the mirror farm did not start (above: who holds its addresses)."
say "mirror farm on $subnet.2 to $subnet.7 (ports 80 and 443), $((rate * 5 / 1000)) kB/s in all: the download takes about 5 s"
say "the setup's statistics and crash reports go to the farm's recording service https://$report_host/ (nothing leaves the machine), kept in $reports"

# A setup file left in Downloads by an earlier run is used instead of a download when its digest
# matches the manifest's.
downloads="$(dirname "$documents")/Downloads/Norvik Zentaro Downloader"
for earlier in "$downloads"/NorvikZentaroDownloader_x86\(*\).exe; do
    [ -f "$earlier" ] || continue
    if cmp -s "$earlier" "$package"; then
        say "a setup file from an earlier run is in Downloads ($earlier): the setup uses it and skips the download (remove it to see the download)."
    else
        say "an older setup file is in Downloads ($earlier): it differs from this build's, so the setup downloads the new one over it."
    fi
done

display=${DISPLAY:-}
if [ -n "$display" ] && ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    say "the display $display does not answer: using a private one."
    display=
fi
screenshots=
if [ -z "$display" ]; then
    screenshots=$repo/$build/screenshots/$stamp
    mkdir -p "$screenshots"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 9>&- >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start."
    display=:$(head -1 "$work/display")
    say "no display: the setup runs on a private Xvfb ($display)."
fi
say_window_open() {
    for _ in $(seq 300); do
        kill -0 "$setup_pid" 2>/dev/null || return 0
        if DISPLAY=$display xdotool search --onlyvisible --name "^$window_title\$" >/dev/null 2>&1; then
            say "the setup window is open on display $display: it installs by itself when its 30 s countdown ends, unless Custom is pressed."
            return 0
        fi
        sleep 0.1
    done
}

setup_output=$repo/$build/setup-output.txt
log_offset=$(stat -c %s "$install_log" 2>/dev/null || echo 0)
this_run_log() { tail -c +$((log_offset + 1)) "$install_log" 2>/dev/null || true; }
# A screen reader finds the window through the accessibility bus that the person's session names
# (a split drops the variable; the bus's own note on the display serves then).
accessibility=()
[ -z "${AT_SPI_BUS_ADDRESS:-}" ] || accessibility=(AT_SPI_BUS_ADDRESS="$AT_SPI_BUS_ADDRESS")
env DISPLAY="$display" GDK_BACKEND=x11 "${accessibility[@]}" \
    "$repo/$build/norvik-setup-demo" 9>&- >"$setup_output" 2>&1 &
setup_pid=$!
say_window_open

# On the private display: a screenshot of each page, then the finished page's close button.
photograph_pages() {
    local window="" shown=""
    shoot() { DISPLAY=$display import -window "$window" "$screenshots/$1.png" 2>/dev/null || true; }
    for _ in $(seq 300); do
        window=$(DISPLAY=$display xdotool search --onlyvisible --name "^$window_title\$" 2>/dev/null | head -1 || true)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || return 0
    sleep 1
    shoot 1-first-page
    for _ in $(seq 1800); do
        kill -0 "$setup_pid" 2>/dev/null || return 0
        local log
        log=$(this_run_log)
        case "$shown" in
        "") [[ $log == *"OnBtnInstall(OnInstall)"* ]] && { sleep 0.5; shoot 2-download; shown=download; } ;;
        download)
            [[ $log == *"Begin install..."* ]] && { sleep 0.3; shoot 3-install; shown=install; }
            [[ $log == *"Download Failed. Show retry."* ]] && { sleep 0.5; shoot 3-retry; shown=done; }
            ;;
        install)
            [[ $log == *"Finish(AfterInstall)"* ]] && { sleep 1; shoot 4-finished; shown=done; }
            [[ $log == *"Install File FAILED"* ]] && { sleep 1; shoot 4-failed; shown=done; }
            ;;
        done) break ;;
        esac
        sleep 0.2
    done
    kill -0 "$setup_pid" 2>/dev/null || return 0
    local place x y
    place=$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")
    x=$(sed -n 's/^X=//p' <<<"$place")
    y=$(sed -n 's/^Y=//p' <<<"$place")
    DISPLAY=$display xdotool mousemove --sync $((x + 608)) $((y + 10)) click 1
}
if [ -n "$screenshots" ]; then
    photograph_pages
fi
status=0
wait "$setup_pid" || status=$?
setup_pid=

# Stopped now, and checked: nothing of this run may be left.
left_running() {
    local product=$1
    command -v ss >/dev/null && ss -Hltn | awk '{print $4}' | grep -q "^${subnet//./\\.}\.[2-8]:" && echo "a port on $subnet.2-8"
    [ -z "$xvfb_pid" ] || ! kill -0 "$xvfb_pid" 2>/dev/null || echo "the private display"
    if [ -n "$screenshots" ] && [ -n "$product" ]; then
        for exe in /proc/[0-9]*/exe; do
            [ "$(readlink "$exe" 2>/dev/null)" != "$product" ] || echo "the product (${exe%/exe})"
        done
    fi
    return 0
}
stop_everything
program_folder=$(sed -n 's/^.*Install Path : //p' <<<"$(this_run_log)" | tail -1)
leftovers=$(left_running "${program_folder:+$program_folder/Norvik Zentaro Downloader.exe}")

uninstall_command=$(registered_uninstall_command)

echo
if [ -n "$screenshots" ]; then
    echo "Screenshots:       $screenshots"
fi
echo "Install log:       $install_log"
echo "Setup's output:    $setup_output"
if [ -n "$leftovers" ]; then
    echo "Still running after the end: $leftovers" >&2
else
    echo "Left running:      nothing (no mirror, private display or product process)"
fi
# Which reports the farm's service received: the start report when the window opened, the final
# report when it closed, a log upload, a crash report.
arrived=$(python3 tools/mirror-farm/report_service.py summary --records "$reports")
report_line() {
    local found
    found=$(grep "^$1" <<<"$arrived" | tail -1 || true)
    [ -n "$found" ] && found="arrived${found#"$1"}" || found=none
    printf '                   %-14s%s\n' "$1:" "$found"
}
echo "Reports received:  $reports (https://$report_host/)"
for kind in "start report" "final report" "log upload" "crash report"; do
    report_line "$kind"
done
if [ "$status" -ne 0 ] || [ -z "$uninstall_command" ] || ! grep -q "Finish(AfterInstall)" <<<"$(this_run_log)"; then
    echo "The install did not finish (setup exit status $status); nothing is registered."
    exit 1
fi
echo "Program folder:    $program_folder"
echo "Uninstall command: ${as_root[*]:+sudo }$uninstall_command"
# Uninstalling is the person's choice: asked at a terminal, otherwise only named.
if [ -t 0 ] && [ -t 1 ]; then
    echo
    read -r -p "run.sh: run the uninstall command now, to see what it removes and what it leaves? [y/N] " answer || answer=
    case "$answer" in
    [yY] | [yY][eE][sS]) run_uninstall ;;
    *) echo "                   (tools/run.sh --uninstall runs it later and shows what it removed and left)" ;;
    esac
else
    echo "                   (tools/run.sh --uninstall runs it and shows what it removed and left)"
fi
