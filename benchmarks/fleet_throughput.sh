#!/bin/bash
# How many sensors a line provisions per minute: fifty simulated sensors on loopback TCP, all of
# them well, provisioned from one address list by `xargs -P 1` and then by `xargs -P 8`, each
# run into a record of its own. Prints sensors per minute for each; nothing is asserted.
#   fleet_throughput.sh QUORVANE_CLI QUORVANE_SENSOR_SIM [COUNT]
set -eu
cli=$1
sim=$2
count=${3:-50}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq 1 "$count"); do
    "$sim" --tcp 0 --eeprom "0,$((100 + i)),$i,0" --serial "$((1000 + i))" \
        >"$work/sim$i.out" 2>/dev/null &
    pids+=($!)
done
for i in $(seq 1 "$count"); do
    for _ in $(seq 1 100); do
        grep -q '^listening tcp=' "$work/sim$i.out" 2>/dev/null && break
        sleep 0.1
    done
    sed -n 's/^listening tcp=\([0-9]*\).*/127.0.0.1:\1/p' "$work/sim$i.out" >>"$work/addresses"
done
[ "$(wc -l <"$work/addresses")" -eq "$count" ] || { echo "not every sensor started" >&2; exit 1; }

printf '[GENERAL INFO]\r\nFILE TYPE: = "Parameter File"\r\nSCOPE VERSION: = "QUORVANE V1.0"\r\n\r\n[PARAMETER]\r\nCONTROL MODE = 2\r\nON TIME = 1200\r\nOFF TIME = 300\r\nOUTs = 19\r\n\r\n' \
    >"$work/line.ini"

for jobs in 1 8; do
    record="$work/line-P$jobs.jsonl"
    start=$(date +%s%N)
    xargs -P "$jobs" -I '{}' "$cli" --quiet --tcp '{}' provision "$work/line.ini" \
        --record "$record" <"$work/addresses"
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    # Counted by the tool's own reader, which checks every line rather than matching a text.
    passed=$("$cli" summary "$record" | sed -n 's/^Passed: //p')
    echo "xargs -P $jobs: $count sensors ($passed ok) in $ms ms:" \
        "$((count * 60000 / (ms > 0 ? ms : 1))) sensors/minute"
done
