#!/usr/bin/env bash
# End-to-end run of the real panel binary on a virtual X display against the simulated sensor:
#  1. without its panel file the panel ends with exit code 255 (-1), maps no window and sends
#     nothing;
#  2. from a complete program directory, seeded for TCP to the simulator, it shows its window
#     and its first connection attempt sends exactly the handshake's three requests, and it is
#     still running afterwards.
#
#   panel_smoke.sh PANEL SENSOR_SIM
#
# PANEL's directory holds the panel file and the language files, as the build puts them there.
# Runs itself under xvfb-run when it is not there yet. Every process it starts and its
# temporary directory are gone when it ends, whatever the outcome.
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PANEL SENSOR_SIM" >&2
    exit 2
fi

source "$(dirname "$0")/../support/e2e.sh"

panel_bin=$1
sim_bin=$2
bin_dir=$(dirname "$panel_bin")

# Generous limits for a loaded CI machine under the sanitizers; they only keep a hung panel
# from holding up the run, the checks do not depend on them.
liveness_limit=30

# The panel draws on the virtual display, whatever the test run asks of other Qt programs.
export QT_QPA_PLATFORM=xcb

show_on_failure=(sensor.log sim.out xev.out)

# The window system's own record of windows being mapped: xev on the root window sees every
# top-level window of any client that is shown.
stdbuf -oL xev -root -event substructure -event property >"$work/xev.out" 2>&1 &
xev_pid=$!
track "$xev_pid"

# Returns once xev has reported everything the X server did before: a property set on the root
# comes back to it as an event after all earlier ones.
sync_xev() {
    local seen
    seen=$(grep -c '^PropertyNotify' "$work/xev.out" || true)
    for ((i = 0; i < liveness_limit * 10; i++)); do
        xprop -root -f _QV_SMOKE 8s -set _QV_SMOKE "$i"
        (($(grep -c '^PropertyNotify' "$work/xev.out" || true) > seen)) && return 0
        kill -0 "$xev_pid" 2>/dev/null || fail "xev ended"
        sleep 0.1
    done
    fail "xev does not report the events of the root window"
}
sync_xev

start_sensor "$sim_bin"

# A program directory: a hard link or copy of the panel (it finds its directory through
# /proc/self/exe, which sees through symbolic links), the given resources and settings that
# make it connect to the simulator at once.
make_program_dir() {
    local dir=$1
    shift
    mkdir -p "$dir"
    local f
    for f in quorvane-panel "$@"; do
        ln "$bin_dir/$f" "$dir/$f" 2>/dev/null || cp "$bin_dir/$f" "$dir/$f"
    done
    write_panel_settings "$dir/PanelSettings.cfg" 1 "Smoke test"
}

mapped_windows() {
    grep -c '^MapNotify' "$work/xev.out" || true
}

# 1. No panel file: exit code 255 at once, no window, no request.
make_program_dir "$work/no-panel-file" language_ger.lwl language_eng.lwl
maps_before=$(mapped_windows)
status=0
timeout "$liveness_limit" "$work/no-panel-file/quorvane-panel" || status=$?
((status != 124)) || fail "without its panel file the panel did not end within ${liveness_limit} s"
((status == 255)) || fail "without its panel file the panel ended with $status, not 255"
sync_xev
((maps_before == $(mapped_windows))) || fail "without its panel file the panel showed a window"
[[ ! -s $work/sensor.log ]] || fail "without its panel file the panel talked to the sensor"

# 2. The complete program directory: window shown, handshake sent, panel still running.
make_program_dir "$work/program" QuorvaneV10.uir language_ger.lwl language_eng.lwl
"$work/program/quorvane-panel" &
panel_pid=$!
track "$panel_pid"
wait_for_requests 3 "$panel_pid"

find_panel_window
sync_xev
(($(mapped_windows) > maps_before)) || fail "the window system saw no window mapped"

kill -0 "$panel_pid" 2>/dev/null || fail "the panel did not keep running after the handshake"
kill "$panel_pid"
wait "$panel_pid" 2>/dev/null || true
untrack "$panel_pid"

expect_handshake_only

echo "panel_smoke: passed (sensor on port $port)"
