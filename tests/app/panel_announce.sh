#!/usr/bin/env bash
# A screen reader hears the status: the real panel on a virtual X display, on its own session's
# accessibility bus, connects to the simulated sensor at start, and each text that goes into the
# status box comes on the bus as a notification becoming showing, which is what screen readers
# on AT-SPI speak; a pop-up comes as an alert.
#
#   panel_announce.sh PANEL SIM
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PANEL SIM" >&2
    exit 2
fi
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    [[ ! -x /usr/libexec/at-spi-bus-launcher ]] || ! command -v dbus-run-session >/dev/null; then
    echo "panel_announce: python3-pyatspi, at-spi2-core or dbus is missing; skipped"
    exit 77
fi
# A session bus of its own, so that the accessibility bus is this run's.
if [[ -z ${QV_ANNOUNCE_SESSION:-} ]]; then
    export QV_ANNOUNCE_SESSION=1
    exec dbus-run-session -- bash "$0" "$@"
fi

source "$(dirname "$0")/../support/e2e.sh"

panel_bin=$1
sim_bin=$2
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(dirname "$panel_bin")
export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=detect_leaks=0
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
liveness_limit=30
show_on_failure=(panel.err listener.out)

start_sensor "$sim_bin"
dir=$work/program
make_panel_dir "$bin_dir" "$dir"
# run_and_expect WHAT ROLE|NAME...: starts the panel, listens for the objects given, in order,
# and ends the panel.
run_and_expect() {
    local what=$1
    shift
    rm -f "$work/listening"
    /usr/bin/python3 "$here/announce_listener.py" "$liveness_limit" "$work/listening" "$@" \
        >"$work/listener.out" 2>&1 &
    listener_pid=$!
    track "$listener_pid"
    for ((i = 0; i < liveness_limit * 10; i++)); do
        [[ -e $work/listening ]] && break
        kill -0 "$listener_pid" 2>/dev/null || fail "the listener ended before it listened"
        sleep 0.1
    done
    [[ -e $work/listening ]] || fail "the listener did not start listening"

    "$dir/quorvane-panel" 2>"$work/panel.err" &
    panel_pid=$!
    track "$panel_pid"

    status=0
    wait "$listener_pid" || status=$?
    untrack "$listener_pid"
    ((status == 0)) || fail "$what"

    # A pop-up may still wait for its answer: the panel is ended, not closed.
    kill -KILL "$panel_pid"
    wait "$panel_pid" 2>/dev/null || true
    untrack "$panel_pid"
}

# 1. The texts the status box gets at start-up, as a screen reader is given them (white space
#    folded).
write_panel_settings "$dir/PanelSettings.cfg" 1 "Announce test"
run_and_expect "the status texts were not announced" \
    "notification|Try to connect!" "notification|QUORVANE V1.0" \
    "notification|Sensor: QV-SIM" "notification|Serial number: 4711"

# 2. A refused connection: its report and what to do next, then the question whether to close
#    or to work offline, a pop-up of the alert role, which readers speak with its text.
write_panel_settings "$dir/PanelSettings.cfg" 1 "Announce test"
sed -i 's/^PORT NUMBER = .*/PORT NUMBER = "1"\r/' "$dir/PanelSettings.cfg"
run_and_expect "the refused connection and its question were not announced" \
    "notification|Try to connect!" \
    "notification|127.0.0.1:1: connection refused. Check the port number, and that the sensor is on and listens there." \
    "alert|Message!"

echo "panel_announce: passed"
