#!/bin/bash
# A line of twenty sensors provisioned the way a technician would script it: twenty simulated
# sensors on twenty loopback ports, each with other EEPROM contents, one shell loop that sends
# a parameter file to each sensor's EEPROM and reads the EEPROM back into a file of its own.
# Every file read back must be the parameter file sent, byte for byte.
#   fleet.sh QUORVANE_CLI QUORVANE_SENSOR_SIM
set -u
cli=$1
sim=$2
count=20
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for i in $(seq 1 $count); do
    "$sim" --tcp 0 --eeprom "0,$((100 + i)),$i,0" --serial "$((1000 + i))" \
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
done

# The parameter set for the line, as the panel saves it.
printf '[GENERAL INFO]\r\nFILE TYPE: = "Parameter File"\r\nSCOPE VERSION: = "QUORVANE V1.0"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 1200\r\nOFF TIME = 300\r\nOUTs = 19\r\n\r\n' \
    >"$work/line.ini"

failed=0
for port in "${ports[@]}"; do
    "$cli" --quiet --tcp "127.0.0.1:$port" send --to eeprom "$work/line.ini" &&
        "$cli" --quiet --tcp "127.0.0.1:$port" get --from eeprom -o "$work/got-$port.ini" ||
        { echo "sensor on port $port: exit $?" >&2; failed=$((failed + 1)); }
done
[ "$failed" -eq 0 ] || fail "$failed sensors failed"

for port in "${ports[@]}"; do
    cmp -s "$work/line.ini" "$work/got-$port.ini" || fail "sensor on port $port holds another set"
done
echo "$count sensors provisioned"
