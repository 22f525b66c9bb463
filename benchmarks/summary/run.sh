#!/bin/bash
# How `quorvane-cli summary` scales with the length of a record, against a ten-line Python loop
# (json.loads per line, a count per serial number) on the same input in the same run: wall time
# and peak resident memory (/usr/bin/time -v) at 100,000 and 1,000,000 records of 50,000
# sensors, and with --ten-million ten times the 1,000,000 through a pipe (no 4 GB file).
# Prints the figures; nothing is asserted.
#   run.sh QUORVANE_CLI [--ten-million]
set -eu
cli=$1
ten=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/count.py" <<'PY'
import json,sys
c={}
for l in open(sys.argv[1]):
    r=json.loads(l); c[r['serialNumber']]=c.get(r['serialNumber'],0)+1
print(len(c))
PY

# "wall-seconds max-resident-kB" of a command, its output dropped.
measure() {
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || true
    cat "$work/time"
}

row() {
    local label=$1
    shift
    local tool python
    tool=$(measure "$cli" summary "$@")
    python=$(measure python3 "$work/count.py" "$@")
    read -r ts tk <<<"$tool"
    read -r ps pk <<<"$python"
    printf '%-12s summary %6.2f s %8d kB | python %6.2f s %8d kB | ratio %.2f\n' \
        "$label" "$ts" "$tk" "$ps" "$pk" "$(echo "$ts / $ps" | bc -l)"
}

# The same with --json: the tool's run against the same Python loop.
json_row() {
    local label=$1 file=$2
    local tool python
    tool=$(measure "$cli" summary --json "$file")
    python=$(measure python3 "$work/count.py" "$file")
    read -r ts tk <<<"$tool"
    read -r ps pk <<<"$python"
    printf '%-12s --json  %6.2f s %8d kB | python %6.2f s %8d kB | ratio %.2f\n' \
        "$label" "$ts" "$tk" "$ps" "$pk" "$(echo "$ts / $ps" | bc -l)"
}

for records in 100000 1000000; do
    python3 "$here/make_record.py" "$records" 50000 >"$work/r$records.jsonl"
    cat "$work/r$records.jsonl" >/dev/null  # into the page cache for both
    echo "$records records: $(du -m "$work/r$records.jsonl" | cut -f1) MB"
    row "$records" "$work/r$records.jsonl"
    json_row "$records" "$work/r$records.jsonl"
done

if [ "$ten" = "--ten-million" ]; then
    mkfifo "$work/pipe"
    # One writer per reader: the 1,000,000 ten times over, 4 GB that never touch the disk.
    feed() { for _ in 1 2 3 4 5 6 7 8 9 10; do cat "$work/r1000000.jsonl"; done >"$work/pipe"; }
    feed &
    sleep 1  # the writer waits in its open, so the reader finds it there
    tool=$(measure "$cli" summary "$work/pipe")
    wait
    feed &
    sleep 1  # the writer waits in its open, so the reader finds it there
    python=$(measure python3 "$work/count.py" "$work/pipe")
    wait
    read -r ts tk <<<"$tool"
    read -r ps pk <<<"$python"
    printf '%-12s summary %6.2f s %8d kB | python %6.2f s %8d kB | ratio %.2f\n' \
        "10000000" "$ts" "$tk" "$ps" "$pk" "$(echo "$ts / $ps" | bc -l)"
fi
