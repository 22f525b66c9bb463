#!/usr/bin/env bash
# What the panel says in a terminal, where no window can be opened:
#  1. `--help` prints the usage, with the settings file of the copy that runs, and ends with 0;
#  2. without a display it says in one line that it needs a graphical desktop and ends with 255
#     (-1), as without its panel file;
#  3. `-h` is `--help`; an unknown option or a file argument (it takes none) is named on stderr
#     with the usage after it, nothing opens, and the exit code is 2.
#
#   panel_terminal.sh PANEL
#
# Runs the panel from a directory of its own (a hard link or copy), so that its settings file is
# known beside it; that directory is removed when the script ends.
set -euo pipefail

if (($# != 1)); then
    echo "usage: $0 PANEL" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

ln "$1" "$work/quorvane-panel" 2>/dev/null || cp "$1" "$work/quorvane-panel"
panel=$work/quorvane-panel

# No display of any kind, and no platform that would do without one.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ASAN_OPTIONS=detect_leaks=0)

# 1. --help, also where nothing could be drawn.
expected_help="Usage: quorvane-panel [--help | --version]

The QUORVANE V1.0 control panel: connects to a QUORVANE sensor over a serial port or
TCP, reads and sends its parameters and saves its hardware information. It opens a
window and needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY).

Options:
  --help     show this text and exit
  --version  show the version and exit

Settings are kept in $work/PanelSettings.cfg
(an installed panel keeps them in \$XDG_CONFIG_HOME/quorvane-panel, by default
~/.config/quorvane-panel; any other copy beside its executable)."
status=0
help=$("${no_display[@]}" timeout 30 "$panel" --help 2>"$work/help.err") || status=$?
((status == 0)) || fail "--help ended with $status, not 0: $(cat "$work/help.err")"
[[ $help == "$expected_help" ]] || fail "--help printed:"$'\n'"$help"
[[ ! -e $work/PanelSettings.cfg ]] || fail "--help wrote a settings file"

# 2. No display: our line on stderr, exit code 255, nothing on stdout.
status=0
out=$("${no_display[@]}" timeout 30 "$panel" 2>"$work/start.err") || status=$?
((status == 255)) || fail "without a display the panel ended with $status, not 255"
[[ -z $out ]] || fail "without a display the panel printed on stdout: $out"
expected_line="quorvane-panel: needs a graphical desktop, but none could be opened (DISPLAY or WAYLAND_DISPLAY is not set or not reachable)"
grep -Fxq "$expected_line" "$work/start.err" ||
    fail "without a display the panel did not say so; stderr:"$'\n'"$(cat "$work/start.err")"

# 3. -h, and what the panel does not take: with a display at hand it must still not open.
status=0
out=$("${no_display[@]}" timeout 30 "$panel" -h 2>"$work/h.err") || status=$?
((status == 0)) || fail "-h ended with $status, not 0"
[[ $out == "$expected_help" ]] || fail "-h printed:"$'\n'"$out"
while IFS='|' read -r arg said; do
    status=0
    out=$(env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 timeout 30 "$panel" $arg \
        2>"$work/wrong.err") || status=$?
    ((status == 2)) || fail "'$arg' ended with $status, not 2"
    [[ -z $out ]] || fail "'$arg' printed on stdout: $out"
    first=$(head -n 1 "$work/wrong.err")
    [[ $first == "quorvane-panel: $said" ]] || fail "'$arg' said: $first"
    [[ $(tail -n +3 "$work/wrong.err") == "$expected_help" ]] ||
        fail "'$arg' did not show the usage on stderr:"$'\n'"$(cat "$work/wrong.err")"
    [[ ! -e $work/PanelSettings.cfg ]] || fail "'$arg' started the panel and wrote its settings"
done <<'CASES'
--bogus|unknown option '--bogus'
-x|unknown option '-x'
file.ini|takes no file or other argument, but was given 'file.ini'
-style fusion file.ini|takes no file or other argument, but was given 'file.ini'
CASES

echo "panel_terminal: passed"
