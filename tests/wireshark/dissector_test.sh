#!/bin/bash
# The Wireshark dissector on real recordings: quorvane-cli records a session with the simulated
# sensor as pcapng (--trace FILE.pcapng), over loopback TCP and over a pseudo-terminal, with the
# sensor well and with each fault the dissector must flag; tshark decodes each recording with
# the dissector as the package installs it, and its fields are compared with the rows written
# out below. No output of tshark may hold a Lua error.
#   dissector_test.sh QUORVANE_CLI QUORVANE_SENSOR_SIM QUORVANE_LUA [--print]
# Exits 77 (skipped) when tshark is not installed; scripts/deps.sh installs it.
set -u
cli=$1
sim=$2
lua=$3
print=${4:-}
command -v tshark >/dev/null || { echo "SKIP: tshark is not installed"; exit 77; }

work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
failures=0

# The fields compared: the direction (the frame's, and the columns'), the header, the CRC verdicts, the decoded payload, the pairing,
# the Info column and the expert messages. Times vary from run to run and stay out.
fields=(frame.number frame.p2p_dir _ws.col.Source _ws.col.Destination quorvane.start quorvane.order quorvane.parameter
        quorvane.length quorvane.header_crc_ok quorvane.data_crc_ok quorvane.control_mode
        quorvane.on_time quorvane.off_time quorvane.outs quorvane.text quorvane.response_in
        quorvane.request_in _ws.col.Info _ws.expert.message)

# The rows tshark gives for each recording, "after N ms" standing for the time an exchange
# took. Over a serial link the exchange drops what is queued before each request, so bytes that
# came after an answer show as stray bytes at the next request, and bytes the next request
# found waiting were never read: those rows differ from TCP's.
declare -A expected
expected[good-tcp]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|1|1|||||QV-SIM||3|ReadSerialNumber reply parameter=4711 length=6 crc=ok, data crc=ok → SERIAL NUMBER 4711, NAME "QV-SIM"|ReadSerialNumber: answered after N ms
5|0|PC|sensor|0x55|2|0|0|1|||||||6||ReadRam parameter=0 length=0 crc=ok|
6|1|sensor|PC|0x55|2|0|8|1|1|0|500|1|0x0000|||5|ReadRam reply parameter=0 length=8 crc=ok, data crc=ok → CONTROL MODE 0 (STATIC), ON TIME 500 ms, OFF TIME 1 ms, OUTS none|ReadRam: answered after N ms
7|0|PC|sensor|0x55|2|0|0|1|||||||8||ReadRam parameter=0 length=0 crc=ok|
8|1|sensor|PC|0x55|2|0|8|1|1|0|500|1|0x0000|||7|ReadRam reply parameter=0 length=8 crc=ok, data crc=ok → CONTROL MODE 0 (STATIC), ON TIME 500 ms, OFF TIME 1 ms, OUTS none|ReadRam: answered after N ms
ROWS
)
expected[good-pty]=${expected[good-tcp]}
expected[bad-header-crc-tcp]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|0||||||||3|header crc=bad|Bad header CRC: 0xF4, 0x0B expected
5|1|sensor|PC|||||||||||||3|6 bytes beyond the answer|ReadSerialNumber: header invalid after N ms,6 bytes beyond an answer
ROWS
)
expected[bad-header-crc-pty]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|0||||||||3|header crc=bad|ReadSerialNumber: header invalid after N ms,Bad header CRC: 0xF4, 0x0B expected
ROWS
)
expected[bad-data-crc-tcp]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|1|0|||||QV-SIM||3|ReadSerialNumber reply parameter=4711 length=6 crc=ok, data crc=bad → SERIAL NUMBER 4711, NAME "QV-SIM"|ReadSerialNumber: data invalid after N ms,Bad data CRC: 0x9C, 0x63 expected
ROWS
)
expected[bad-data-crc-pty]=${expected[bad-data-crc-tcp]}
expected[error-reply-tcp]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|1|1|||||QV-SIM||3|ReadSerialNumber reply parameter=4711 length=6 crc=ok, data crc=ok → SERIAL NUMBER 4711, NAME "QV-SIM"|ReadSerialNumber: answered after N ms
5|0|PC|sensor|0x55|2|0|0|1|||||||6||ReadRam parameter=0 length=0 crc=ok|
6|1|sensor|PC|0x55|0|1|0|1||||||||5|error reply 1 (unknown order)|ReadRam: error reply 1 after N ms,Error reply 1: unknown order
ROWS
)
expected[error-reply-pty]=${expected[error-reply-tcp]}
expected[cut-answer-tcp]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1||||||||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, incomplete data (2 of 15 bytes)|ReadFirmwareId: data time-out after N ms,Cut answer: 2 of 15 data bytes
ROWS
)
expected[cut-answer-pty]=${expected[cut-answer-tcp]}
expected[bytes-beyond-tcp]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|1|1|||||QV-SIM||3|ReadSerialNumber reply parameter=4711 length=6 crc=ok, data crc=ok → SERIAL NUMBER 4711, NAME "QV-SIM"|ReadSerialNumber: answered after N ms
5|0|PC|sensor|0x55|2|0|0|1|||||||6||ReadRam parameter=0 length=0 crc=ok|
6|1|sensor|PC|0x55|2|0|8|1|1|0|500|1|0x0000|||5|ReadRam reply parameter=0 length=8 crc=ok, data crc=ok → CONTROL MODE 0 (STATIC), ON TIME 500 ms, OFF TIME 1 ms, OUTS none|
7|1|sensor|PC|||||||||||||5|3 bytes beyond the answer|ReadRam: answered after N ms,3 bytes beyond an answer
8|0|PC|sensor|0x55|2|0|0|1|||||||9||ReadRam parameter=0 length=0 crc=ok|
9|1|sensor|PC|0x55|2|0|8|1|1|0|500|1|0x0000|||8|ReadRam reply parameter=0 length=8 crc=ok, data crc=ok → CONTROL MODE 0 (STATIC), ON TIME 500 ms, OFF TIME 1 ms, OUTS none|
10|1|sensor|PC|||||||||||||8|3 bytes beyond the answer|ReadRam: answered after N ms,3 bytes beyond an answer
ROWS
)
expected[bytes-beyond-pty]=$(cat <<'ROWS'
1|0|PC|sensor|0x55|7|0|0|1|||||||2||ReadFirmwareId parameter=0 length=0 crc=ok|
2|1|sensor|PC|0x55|7|0|15|1|1|||||QUORVANE V1.0.0||1|ReadFirmwareId reply parameter=0 length=15 crc=ok, data crc=ok → "QUORVANE V1.0.0"|ReadFirmwareId: answered after N ms
3|0|PC|sensor|0x55|15|0|0|1|||||||4||ReadSerialNumber parameter=0 length=0 crc=ok|
4|1|sensor|PC|0x55|15|4711|6|1|1|||||QV-SIM||3|ReadSerialNumber reply parameter=4711 length=6 crc=ok, data crc=ok → SERIAL NUMBER 4711, NAME "QV-SIM"|ReadSerialNumber: answered after N ms
5|0|PC|sensor|0x55|2|0|0|1|||||||6||ReadRam parameter=0 length=0 crc=ok|
6|1|sensor|PC|0x55|2|0|8|1|1|0|500|1|0x0000|||5|ReadRam reply parameter=0 length=8 crc=ok, data crc=ok → CONTROL MODE 0 (STATIC), ON TIME 500 ms, OFF TIME 1 ms, OUTS none|ReadRam: answered after N ms
7|1|sensor|PC|||||||||||||5|3 bytes beyond the answer|stray bytes, left from an earlier answer,3 bytes beyond an answer
8|0|PC|sensor|0x55|2|0|0|1|||||||9||ReadRam parameter=0 length=0 crc=ok|
9|1|sensor|PC|0x55|2|0|8|1|1|0|500|1|0x0000|||8|ReadRam reply parameter=0 length=8 crc=ok, data crc=ok → CONTROL MODE 0 (STATIC), ON TIME 500 ms, OFF TIME 1 ms, OUTS none|ReadRam: answered after N ms
ROWS
)

# start_sensor LINK FAULT...: the simulated sensor on TCP port 0 or on a pseudo-terminal; sets
# `link_args` to what quorvane-cli needs to reach it.
start_sensor() {
    local link=$1
    shift
    rm -f "$work/sim.out" "$work/pty"
    if [ "$link" = tcp ]; then
        "$sim" --tcp 0 "$@" >"$work/sim.out" 2>/dev/null &
    else
        "$sim" --pty "$work/pty" "$@" >"$work/sim.out" 2>/dev/null &
    fi
    sim_pid=$!
    for _ in $(seq 1 100); do
        grep -q '^listening' "$work/sim.out" 2>/dev/null && break
        sleep 0.1
    done
    if [ "$link" = tcp ]; then
        local port
        port=$(sed -n 's/^listening tcp=\([0-9]*\).*/\1/p' "$work/sim.out")
        [ -n "$port" ] || fail "the simulated sensor did not start on TCP"
        link_args=(--tcp "127.0.0.1:$port")
    else
        [ -e "$work/pty" ] || fail "the simulated sensor did not start on a pseudo-terminal"
        link_args=(--serial "$work/pty")
    fi
}

stop_sensor() {
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
}

# check NAME LINK COMMAND -- FAULT...: records COMMAND against the sensor with FAULT and
# compares tshark's rows with those expected for NAME on LINK.
check() {
    local name=$1 link=$2
    shift 2
    local command=()
    while [ "$1" != -- ]; do
        command+=("$1")
        shift
    done
    shift
    start_sensor "$link" "$@"
    local capture=$work/$name-$link.pcapng
    "$cli" "${link_args[@]}" --trace "$capture" "${command[@]}" >/dev/null 2>&1
    stop_sensor
    [ -s "$capture" ] || { echo "FAIL: $name on $link: no recording" >&2; failures=$((failures + 1)); return; }
    local args=(-X "lua_script:$lua" -r "$capture" -2 -T fields -E separator='|')
    for f in "${fields[@]}"; do
        args+=(-e "$f")
    done
    tshark "${args[@]}" >"$work/tshark.out" 2>"$work/stderr"
    local status=$?
    # How long an exchange took varies from run to run; the packet comments say it.
    sed -E 's/after [0-9]+\.[0-9] ms/after N ms/g' "$work/tshark.out" >"$work/rows"
    # tshark warns a root user about running as root; nothing else may be said.
    grep -v '^Running as user "root" and group "root"\. This could be dangerous\.$' \
        "$work/stderr" >"$work/said"
    if [ "$print" = --print ]; then
        echo "== $name $link"
        cat "$work/rows" "$work/said"
        return
    fi
    if [ $status -ne 0 ] || [ -s "$work/said" ] || grep -q 'Lua Error' "$work/tshark.out" "$work/stderr"; then
        echo "FAIL: $name on $link: tshark said (exit $status):" >&2
        cat "$work/said" >&2
        failures=$((failures + 1))
        return
    fi
    if ! diff -u <(printf '%s\n' "${expected[$name-$link]}") "$work/rows" >"$work/diff"; then
        echo "FAIL: $name on $link: rows differ from the expected ones" >&2
        cat "$work/diff" >&2
        failures=$((failures + 1))
    fi
}

for link in tcp pty; do
    check good "$link" get --
    check bad-header-crc "$link" identify -- --bad-header-crc --fault-order 15
    check bad-data-crc "$link" identify -- --bad-data-crc --fault-order 15
    check error-reply "$link" identify -- --error-reply 1 --fault-order 2
    # The firmware identity's first ten bytes, then nothing until the exchange gave up.
    check cut-answer "$link" identify -- --split 10 --split-gap 10000 --fault-order 7
    check bytes-beyond "$link" get -- --extra 3 --fault-order 2
done

[ "$print" = --print ] && exit 0
[ $failures -eq 0 ] || fail "$failures recordings were not decoded as expected"
echo "OK"
