#!/bin/bash
# The bash completion of quorvane-cli as bash-completion runs it: for each line typed so far,
# the words offered for the word at the cursor.
#   completion.sh COMPLETION_FILE
set -u
completion=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

datadir=$(pkg-config --variable=datadir bash-completion 2>/dev/null)
[ -n "$datadir" ] && [ -f "$datadir/bash-completion/bash_completion" ] ||
    fail "bash-completion is not installed"
# shellcheck disable=SC1091
source "$datadir/bash-completion/bash_completion"
# shellcheck disable=SC1090
source "$completion"

# "typed line|words offered, sorted"; the cursor is at the end of the line.
cases=(
    "quorvane-cli |bundle diff get hwinfo identify ports provision scan send set-baud summary"
    "quorvane-cli s|scan send set-baud summary"
    "quorvane-cli --tcp h pro|provision"
    "quorvane-cli --tcp h provision line.ini --re|--record"
    "quorvane-cli --tcp h provision line.ini --record r.jsonl --|--baud --help --json --lang --operator --quiet --record --serial --station --tcp --trace"
    "quorvane-cli --tcp h --operator anna provision line.ini --st|--station"
    "quorvane-cli --ba|--baud"
    "quorvane-cli --serial 3 --baud 9|921600 9600"
    "quorvane-cli --tcp h get --from |eeprom ram"
    "quorvane-cli --lang |de en"
    "quorvane-cli --serial 3 set-baud 1|115200 19200"
    "quorvane-cli --tcp h send --f|--force"
    "quorvane-cli --tcp h identify --q|--quiet"
    "quorvane-cli --serial 3 scan --a|--all"
    "quorvane-cli --tr|--trace"
    "quorvane-cli --tcp h bu|bundle"
)
for c in "${cases[@]}"; do
    line=${c%%|*}
    expected=${c#*|}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _quorvane_cli
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    got=${got% }
    [ "$got" == "$expected" ] || fail "\"$line\": offered \"$got\", expected \"$expected\""
done
echo "${#cases[@]} completions as expected"
