#!/bin/bash
# A line of fifty sensors provisioned the way a site would run it: fifty simulated sensors on
# fifty loopback ports, each with other EEPROM contents, and one list of their addresses handed
# to `xargs -P 8`, which runs `quorvane-cli provision` for each into one shared record.
# Four of them misbehave, and the line must go on past each: sensor 7 is a variant whose
# plausibility check resets the ON TIME the line sends, sensor 13 never answers, sensor 21 runs
# another firmware, and sensor 34's EEPROM keeps its old contents.
# Every record line and the summary's JSON are checked against the schemas the package installs.
#   fleet.sh QUORVANE_CLI QUORVANE_SENSOR_SIM PYTHON3 VALIDATE_JSON SCHEMA_DIR
set -u
cli=$1
sim=$2
validate=("$3" "$4" "$5")
count=50
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v jq >/dev/null || fail "jq is needed to read the record"

for i in $(seq 1 $count); do
    extra=()
    case $i in
        7) extra=(--max-on-time 1000) ;;
        13) extra=(--silent) ;;
        21) extra=(--firmware "QUORVANE V2.0.1 B") ;;
        34) extra=(--stuck-eeprom) ;;
    esac
    "$sim" --tcp 0 --eeprom "0,$((100 + i)),$i,0" --serial "$((1000 + i))" "${extra[@]}" \
        >"$work/sim$i.out" 2>/dev/null &
    pids+=($!)
done
ports=()
for i in $(seq 1 $count); do
    for _ in $(seq 1 100); do
        grep -q '^listening tcp=' "$work/sim$i.out" 2>/dev/null && break
        sleep 0.1
    done
    port=$(sed -n 's/^listening tcp=\([0-9]*\).*/\1/p' "$work/sim$i.out")
    [ -n "$port" ] || fail "simulated sensor $i did not start"
    ports+=("$port")
    echo "127.0.0.1:$port" >>"$work/addresses"
done

# The parameter set for the line, as the panel saves it.
printf '[GENERAL INFO]\r\nFILE TYPE: = "Parameter File"\r\nSCOPE VERSION: = "QUORVANE V1.0"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 1200\r\nOFF TIME = 300\r\nOUTs = 19\r\n\r\n' \
    >"$work/line.ini"

record=$work/line.jsonl
xargs -P 8 -I '{}' "$cli" --quiet --tcp '{}' provision "$work/line.ini" --record "$record" \
    <"$work/addresses" 2>/dev/null
# xargs ends with 123 when some runs failed, as four of them must.
[ $? -eq 123 ] || fail "xargs should report the failed sensors with 123"

[ "$(wc -l <"$record")" -eq $count ] || fail "the record holds $(wc -l <"$record") lines"
n=0
while IFS= read -r line; do
    n=$((n + 1))
    jq -e 'type == "object"' <<<"$line" >/dev/null 2>&1 || fail "line $n is no JSON object: $line"
done <"$record"
"${validate[@]}" "$record" || fail "the record does not follow record.schema.json"

# Each sensor's line, in the order of the sensors: its link, serial number, result, exit code,
# what its EEPROM held before, and whether the values read back are those sent.
jq -r '[.link, (.serialNumber // "-"), .result, .exitCode, (.reset // "-"),
        (.resetItems // [] | join("+")),
        (if .before then (.before | [.controlMode, .onTime, .offTime, .outs] | join(","))
         else "-" end),
        (if .readBack == null then "-" elif .readBack == .sent then "same" else "differs" end),
        (.time | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$")),
        (.durationMs | type)] | join(" ")' "$record" | sort >"$work/got"
: >"$work/expected"
for i in $(seq 1 $count); do
    link="127.0.0.1:${ports[$((i - 1))]}"
    before="0,$((100 + i)),$i,0"
    case $i in
        7) echo "$link $((1000 + i)) reset-by-sensor 4 1 onTime $before differs true number" ;;
        13) echo "$link - failed 1 -  - - true number" ;;
        21) echo "$link - refused-firmware 3 -  - - true number" ;;
        34) echo "$link $((1000 + i)) mismatch 6 0  $before differs true number" ;;
        *) echo "$link $((1000 + i)) ok 0 0  $before same true number" ;;
    esac >>"$work/expected"
done
sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/got" >&2 || fail "the record differs from what the line did"

# Who, where and with what: this machine, this user, this program and the line's file, on every
# line.
expected_who="$(uname -n) $(id -un) $("$cli" --version | cut -d' ' -f2) $work/line.ini $(sha256sum <"$work/line.ini" | cut -d' ' -f1)"
jq -r '[.station, .operator, .programVersion, .file, .fileSha256] | join(" ")' "$record" |
    sort -u >"$work/who"
[ "$(cat "$work/who")" == "$expected_who" ] ||
    fail "the record names $(cat "$work/who"), not $expected_who"

# The sensor of another firmware is named by what it answered.
jq -r 'select(.result == "refused-firmware") | .firmware' "$record" | grep -qx 'QUORVANE V2.0.1 B' ||
    fail "the refused firmware is not recorded"

# The rate depends on the machine; every other line is as written here.
"$cli" summary "$record" | sed 's/^Sensors per hour: \([0-9]*\|-\)$/Sensors per hour: N/' >"$work/summary"
cat >"$work/summary.expected" <<'EOF'
Records: 50
Sensors: 50
Passed: 46
Failed: 4
  failed: 1
  mismatch: 1
  refused-firmware: 1
  reset-by-sensor: 1
Sensors per hour: N
EOF
diff "$work/summary.expected" "$work/summary" >&2 || fail "summary differs"
"$cli" summary --json "$record" | "${validate[@]}" ||
    fail "summary --json does not follow summary.schema.json"

# A finished sensor checked as a line would check it: its RAM, its EEPROM and the line's file
# agree, by the exit code alone. The sensor whose EEPROM kept its old contents does not, nor
# the one that cut the on time to its own limit.
for i in $(seq 1 $count); do
    case $i in
        13 | 21) continue ;;  # silent, or refused: nothing to compare
        7 | 34) want=7 ;;
        *) want=0 ;;
    esac
    echo "$i $want 127.0.0.1:${ports[$((i - 1))]}"
done >"$work/diffs"
while read -r i want address; do
    "$cli" --quiet --tcp "$address" diff "$work/line.ini" 2>/dev/null
    got=$?
    [ "$got" -eq "$want" ] || fail "diff of sensor $i ended with $got, not $want"
done <"$work/diffs"
# Its read-back loaded the old EEPROM into RAM, so only the file disagrees.
"$cli" --tcp "127.0.0.1:${ports[33]}" diff "$work/line.ini" >"$work/diff34" 2>/dev/null
cat >"$work/diff34.expected" <<'EOF'
              RAM     EEPROM  FILE
CONTROL MODE  0       0       ≠2
ON TIME       134     134     ≠1200
OFF TIME      34      34      ≠300
OUTs          0       0       ≠19
Differ: CONTROL MODE, ON TIME, OFF TIME, OUTs
EOF
diff "$work/diff34.expected" "$work/diff34" >&2 || fail "diff of the stuck sensor differs"
"$cli" --json --tcp "127.0.0.1:${ports[33]}" diff "$work/line.ini" 2>/dev/null | "${validate[@]}" ||
    fail "diff --json does not follow diff.schema.json"

echo "$count sensors provisioned"
