#!/usr/bin/env bash
# The Debian package as an operator gets it: built by scripts/package, checked by lintian,
# unpacked into a temporary root, and its panel run there on a virtual X display with a home
# of its own, against the packaged simulated sensor. The panel must read its panel and
# language files from the package's data directory, keep its settings in the home's
# configuration directory (never beside its binary), connect, and on a close of its window
# write the settings there and end with 0. The packaged command-line tool must reach the same
# sensor.
#
#   package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR CLOSE_WINDOW_TOOL
#
# Runs itself under xvfb-run when it is not there yet. Every process it starts and its
# temporary directory are gone when it ends, whatever the outcome.
set -euo pipefail

if (($# != 3)); then
    echo "usage: $0 SOURCE_DIR PACKAGE_BUILD_DIR CLOSE_WINDOW_TOOL" >&2
    exit 2
fi

if [[ -z ${QV_PACKAGE_TEST_ON_XVFB:-} ]]; then
    if ! command -v xvfb-run >/dev/null; then
        echo "package_test: xvfb-run is missing (scripts/deps.sh installs it)" >&2
        exit 1
    fi
    export QV_PACKAGE_TEST_ON_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

source_dir=$1
package_build_dir=$2
close_window=$3

# Only a hang comes near these; the checks do not depend on them.
liveness_limit=30

work=$(mktemp -d)
sim_pid=
panel_pid=

cleanup() {
    local pid
    for pid in "$panel_pid" "$sim_pid"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAILED: $*" >&2
    for f in sensor.log sim.out panel.out; do
        if [[ -s $work/$f ]]; then
            echo "--- $f" >&2
            cat "$work/$f" >&2
        fi
    done
    exit 1
}

# 1. The package, as scripts/package builds it.
deb=$(QV_PACKAGE_BUILD_DIR=$package_build_dir "$source_dir/scripts/package" | tail -n 1)
[[ -f $deb ]] || fail "scripts/package named no package: $deb"
echo "package_test: $deb"

# 2. lintian finds no error; its warnings are shown.
lintian_status=0
lintian --fail-on error "$deb" >"$work/lintian.out" 2>&1 || lintian_status=$?
cat "$work/lintian.out"
((lintian_status == 0)) || fail "lintian reports errors (exit $lintian_status)"

# 3. What the package holds, and what it depends on.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/quorvane-panel /usr/bin/quorvane-cli /usr/bin/quorvane-sensor-sim \
    /usr/share/quorvane-panel/QuorvaneV10.uir /usr/share/quorvane-panel/language_ger.lwl \
    /usr/share/quorvane-panel/language_eng.lwl /usr/share/applications/quorvane-panel.desktop \
    /usr/share/icons/hicolor/scalable/apps/quorvane-panel.svg \
    /usr/share/man/man1/quorvane-panel.1.gz /usr/share/man/man1/quorvane-cli.1.gz \
    /usr/share/man/man1/quorvane-sensor-sim.1.gz /usr/share/doc/quorvane-panel/copyright; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
if grep -E '(^|/)(PanelSettings\.cfg|ports/)' "$work/contents"; then
    fail "the package carries an operator's file"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6; do
    [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
if dpkg-deb -c "$deb" | grep -E 'libQt6|platforms/'; then
    fail "the package bundles Qt"
fi

# 4. Unpacked into a temporary root, run by an operator with a home of their own.
root=$work/root
dpkg-deb -x "$deb" "$root"
export HOME=$work/home
unset XDG_CONFIG_HOME
config_dir=$HOME/.config/quorvane-panel
mkdir -p "$HOME"

"$root/usr/bin/quorvane-sensor-sim" --tcp 0 --log "$work/sensor.log" >"$work/sim.out" 2>/dev/null &
sim_pid=$!
port=
for ((i = 0; i < liveness_limit * 10; i++)); do
    port=$(sed -n 's/^listening tcp=\([0-9]\+\).*/\1/p' "$work/sim.out")
    [[ -n $port ]] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "the packaged simulated sensor did not start"
    sleep 0.1
done
[[ -n $port ]] || fail "the simulated sensor did not say where it listens"

# Settings the operator saved earlier: TCP to the simulator, German. Only the installed
# location holds them, so a connection proves they were read from there.
mkdir -p "$config_dir"
chmod 700 "$HOME/.config" "$config_dir"
{
    printf '[GENERAL INFO]\r\n'
    printf 'FILE TYPE: = "Panel Settings"\r\n'
    printf 'SCOPE VERSION: = "QUORVANE V1.0"\r\n'
    printf 'PANEL ID: = "Package test"\r\n'
    printf 'LANGUAGE = 0\r\n\r\n'
    printf '[COMMUNICATION SETTINGS]\r\n'
    printf 'COMPROTOCOL = 1\r\n'
    printf 'COMPORT = 1\r\n'
    printf 'BAUDRATE = 4\r\n'
    printf 'IP ADRESS = "127.0.0.1"\r\n'
    printf 'PORT NUMBER = "%s"\r\n' "$port"
} >"$config_dir/PanelSettings.cfg"
cp "$config_dir/PanelSettings.cfg" "$work/seed.cfg"

QT_QPA_PLATFORM=xcb "$root/usr/bin/quorvane-panel" >"$work/panel.out" 2>&1 &
panel_pid=$!
requests=0
for ((i = 0; i < liveness_limit * 10; i++)); do
    requests=$(grep -c '^rx ' "$work/sensor.log" 2>/dev/null || true)
    ((requests >= 3)) && break
    kill -0 "$panel_pid" 2>/dev/null || fail "the installed panel ended during its first connection attempt"
    sleep 0.1
done
((requests >= 3)) || fail "the sensor did not see the installed panel's handshake"
expected=$'rx 55 07 00 00 00 00 AA 52\nrx 55 0F 00 00 00 00 AA F3\nrx 55 02 00 00 00 00 AA B9'
[[ $(cat "$work/sensor.log") == "$expected" ]] || fail "the sensor logged other requests than the handshake"

window=$(timeout "$liveness_limit" xdotool search --sync --onlyvisible --name '^QUORVANE V1\.0$' |
    head -n 1) || true
[[ -n $window ]] || fail "no visible window titled \"QUORVANE V1.0\""

# The operator closes the window.
"$close_window" "$window" || fail "the window could not be asked to close"
status=0
timeout "$liveness_limit" tail --pid="$panel_pid" -f /dev/null || fail "the panel did not end after its window was closed"
wait "$panel_pid" || status=$?
panel_pid=
((status == 0)) || fail "the panel ended with $status after its window was closed"

# 5. The settings were written to the home's configuration directory, and nowhere else.
settings=$config_dir/PanelSettings.cfg
[[ -f $settings ]] || fail "no $settings"
! cmp -s "$settings" "$work/seed.cfg" || fail "closing the window did not rewrite the settings"
# The default parameter and hardware info files are remembered there too.
for line in 'LANGUAGE = 0' 'COMPROTOCOL = 1' "PORT NUMBER = \"$port\"" \
    "PARAMETER FILE = \"$config_dir\"" "HARDWARE INI FILE = \"$config_dir\""; do
    grep -qF "$line"$'\r' "$settings" || fail "the settings written lack \"$line\":"$'\n'"$(cat "$settings")"
done
beside=$(find "$root" -name PanelSettings.cfg -o -name 'ports' -o -name '*.ini')
[[ -z $beside ]] || fail "the panel wrote into its installation: $beside"

# 6. The packaged command-line tool reaches the same sensor.
cli_out=$("$root/usr/bin/quorvane-cli" --lang en --tcp "127.0.0.1:$port" identify 2>&1) ||
    fail "quorvane-cli identify failed: $cli_out"
[[ $cli_out == *"QUORVANE V1.0"* ]] || fail "quorvane-cli identify printed: $cli_out"

echo "package_test: passed (sensor on port $port)"
