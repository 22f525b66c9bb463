#!/usr/bin/env bash
# The panel on Wayland, under a headless Weston: it starts on the Wayland platform (no X display
# to fall back on), shows its window, connects to the simulated sensor and keeps running.
# Skipped (77) where Weston or Qt's Wayland plugin is missing.
#
#   panel_wayland.sh PANEL SIM
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 PANEL SIM" >&2
    exit 2
fi
if ! command -v weston >/dev/null; then
    echo "panel_wayland: weston is missing; skipped"
    exit 77
fi
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
if ! ls "$plugins"/platforms/libqwayland-*.so >/dev/null 2>&1; then
    echo "panel_wayland: qt6-wayland is missing; skipped"
    exit 77
fi
# Runs on no X display of its own: e2e.sh would start one, which the panel must not use.
export QV_E2E_ON_XVFB=1
liveness_limit=30
source "$(dirname "$0")/../support/e2e.sh"
unset DISPLAY

panel_bin=$1
sim_bin=$2
bin_dir=$(dirname "$panel_bin")
show_on_failure=(weston.log panel.err sensor.log)

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=wayland-qv-$$
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
track "$weston_pid"
for ((i = 0; i < liveness_limit * 10; i++)); do
    [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
    kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start"
    sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || fail "weston made no socket"

start_sensor "$sim_bin"
dir=$work/program
make_panel_dir "$bin_dir" "$dir"
write_panel_settings "$dir/PanelSettings.cfg" 1 "Wayland test"

# Qt logs the compositor's configure of the window: it was made a toplevel and shown.
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland ASAN_OPTIONS=detect_leaks=0 \
    QT_LOGGING_RULES="qt.qpa.wayland*=true" "$dir/quorvane-panel" 2>"$work/panel.err" &
panel_pid=$!
track "$panel_pid"
wait_for_requests 3 "$panel_pid"
sleep 1
kill -0 "$panel_pid" 2>/dev/null || fail "the panel did not keep running after the handshake"
grep -q "xdg_toplevel.configure" "$work/panel.err" ||
    fail "the compositor configured no window of the panel"
expect_handshake_only
# The end of the session: the panel closes as its window's close does (headless Weston gives a
# client no way to close another's window), stores its settings and ends with 0.
rm -f "$dir/PanelSettings.cfg"
kill -TERM "$panel_pid"
status=0
for ((i = 0; i < liveness_limit * 10; i++)); do
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$panel_pid" 2>/dev/null && fail "the panel did not end within ${liveness_limit} s of SIGTERM"
wait "$panel_pid" || status=$?
untrack "$panel_pid"
((status == 0)) || fail "the panel ended with $status, not 0, on SIGTERM"
grep -q 'PANEL ID: = "Wayland test"' "$dir/PanelSettings.cfg" ||
    fail "the panel did not store its settings when it closed"
echo "panel_wayland: passed"
