#!/usr/bin/env bash
# A window manager's close (WM_DELETE_WINDOW) sent the moment the panel's window is mapped, while
# the panel starts its first connection to the simulated sensor: every start must end, with exit
# code 0, within a few seconds.
#
#   close_at_map.sh PANEL SIM [STARTS]
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 PANEL SIM [STARTS]" >&2
    exit 2
fi
if ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
    echo "close_at_map: python3-xlib is missing; skipped"
    exit 77
fi
liveness_limit=20
source "$(dirname "$0")/../support/e2e.sh"

panel_bin=$1
sim_bin=$2
starts=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
bin_dir=$(dirname "$panel_bin")
export QT_QPA_PLATFORM=xcb
export ASAN_OPTIONS=detect_leaks=0
show_on_failure=(panel.err)

start_sensor "$sim_bin"
dir=$work/program
make_panel_dir "$bin_dir" "$dir"

for ((i = 1; i <= starts; i++)); do
    write_panel_settings "$dir/PanelSettings.cfg" 1 "Close test"
    "$dir/quorvane-panel" 2>"$work/panel.err" &
    panel_pid=$!
    track "$panel_pid"
    /usr/bin/python3 "$here/close_at_map.py" "$liveness_limit" ||
        fail "start $i: no window titled \"QUORVANE V1.0\" showed"
    status=0
    for ((t = 0; t < 100; t++)); do
        kill -0 "$panel_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$panel_pid" 2>/dev/null; then
        fail "start $i of $starts: the close sent at mapping was lost; the panel still runs"
    fi
    wait "$panel_pid" || status=$?
    untrack "$panel_pid"
    ((status == 0)) || fail "start $i: the panel ended with $status after the close"
done
echo "close_at_map: passed ($starts starts)"
