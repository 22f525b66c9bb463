#!/usr/bin/env bash
# The Debian package as an operator gets it: built by scripts/package, checked by lintian,
# unpacked into a temporary root, and its panel run there on a virtual X display with a home
# of its own, against the packaged simulated sensor. The panel must make its directory in the
# home's configuration directory at its first start, read its panel and language files from the
# package's data directory and its settings from its own directory (never beside its binary),
# connect, and on a close of its window write the settings there and end with 0. The packaged
# command-line tool must reach the same sensor.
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

source "$(dirname "$0")/../support/e2e.sh"

source_dir=$1
package_build_dir=$2
close_window=$3

# Only a hang comes near these; the checks do not depend on them.
liveness_limit=30

show_on_failure=(sensor.log sim.out panel.out)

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
    /usr/share/man/man1/quorvane-sensor-sim.1.gz /usr/share/doc/quorvane-panel/copyright \
    /usr/share/bash-completion/completions/quorvane-cli \
    /usr/share/quorvane-panel/schema/get.schema.json \
    /usr/share/quorvane-panel/schema/record.schema.json \
    /usr/lib/x86_64-linux-gnu/wireshark/plugins/quorvane.lua; do
    grep -qx "$path" "$work/contents" || fail "the package lacks $path"
done
if grep -E '(^|/)(PanelSettings\.cfg|ports/)' "$work/contents"; then
    fail "the package carries an operator's file"
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialport6; do
    [[ $depends == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
suggests=$(dpkg-deb -f "$deb" Suggests)
[[ $suggests == "wireshark | tshark" ]] || fail "Suggests is not wireshark | tshark: $suggests"
[[ $depends != *wireshark* && $depends != *tshark* ]] || fail "Depends names Wireshark: $depends"
if dpkg-deb -c "$deb" | grep -E 'libQt6|platforms/'; then
    fail "the package bundles Qt"
fi

# close_and_expect_exit WINDOW WHAT: asks WINDOW of the running panel to close, as the
# operator would, and expects the panel to end with 0.
close_and_expect_exit() {
    "$close_window" "$1" || fail "$2 could not be asked to close"
    timeout "$liveness_limit" tail --pid="$panel_pid" -f /dev/null ||
        fail "the panel did not end when $2 was closed"
    local status=0
    wait "$panel_pid" || status=$?
    untrack "$panel_pid"
    ((status == 0)) || fail "the panel ended with $status when $2 was closed"
}

# 4. Unpacked into a temporary root, run by an operator with a home of their own.
root=$work/root
dpkg-deb -x "$deb" "$root"
export HOME=$work/home
unset XDG_CONFIG_HOME
config_dir=$HOME/.config/quorvane-panel
mkdir -p "$HOME"

# The first start: no settings, so the panel tries COM1 and, when that leads nowhere, asks
# whether to close or work offline. Its directory is made all the same; closing the question
# ends the program without writing settings. COM1 is /dev/ttyS0, which may be a real port of
# this machine: the panel then runs in a mount namespace of its own where that device is
# /dev/null, so no byte reaches it (and the open fails, /dev/null being no terminal). Where no
# namespace can be made, the first start is left out rather than write to the port.
first_start=()
if [[ ! -e /dev/ttyS0 ]]; then
    first_start=(env)
elif unshare -m true 2>/dev/null; then
    first_start=(unshare -m sh -c 'mount --bind /dev/null /dev/ttyS0 && exec "$@"' first-start)
fi
if ((${#first_start[@]})); then
    QT_QPA_PLATFORM=xcb "${first_start[@]}" "$root/usr/bin/quorvane-panel" >"$work/panel.out" 2>&1 &
    panel_pid=$!
    track "$panel_pid"
    question=$(timeout "$liveness_limit" xdotool search --sync --onlyvisible --name '^Message!$' |
        head -n 1) || true
    [[ -n $question ]] || fail "the first start asked nothing after its attempt on COM1"
    [[ -d $config_dir ]] || fail "the first start did not make $config_dir"
    [[ $(stat -c %a "$config_dir") == 700 ]] || fail "$config_dir is not private to its user"
    close_and_expect_exit "$question" "its question"
    [[ ! -e $config_dir/PanelSettings.cfg ]] || fail "closing at the question wrote settings"
else
    echo "package_test: first start left out: /dev/ttyS0 exists and no mount namespace can hide it"
    mkdir -p "$config_dir"
fi

start_sensor "$root/usr/bin/quorvane-sensor-sim"

# Settings the operator saved earlier: TCP to the simulator, German. Only the installed
# location holds them, so a connection proves they were read from there.
write_panel_settings "$config_dir/PanelSettings.cfg" 0 "Package test"
cp "$config_dir/PanelSettings.cfg" "$work/seed.cfg"

QT_QPA_PLATFORM=xcb "$root/usr/bin/quorvane-panel" >"$work/panel.out" 2>&1 &
panel_pid=$!
track "$panel_pid"
wait_for_requests 3 "$panel_pid"
expect_handshake_only
find_panel_window

# The operator closes the window.
close_and_expect_exit "$window" "its window"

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
cli_version=$("$root/usr/bin/quorvane-cli" --version)
[[ $cli_version == "quorvane-cli 1.0 (QUORVANE V1.0)" ]] ||
    fail "quorvane-cli --version printed: $cli_version"

echo "package_test: passed (sensor on port $port)"
