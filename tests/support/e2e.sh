# Shared by the end-to-end scripts that run the real programs: a work directory and the
# processes started, all gone when the script ends whatever the outcome; a simulated sensor on a
# free loopback port; settings that make a panel connect to it; the wait for its handshake.
#
# Set `liveness_limit` (seconds; only a hang comes near it) before calling its functions. It
# defines
# `work`, `fail`, `track`, `untrack`, `start_sensor`, `write_panel_settings`, `wait_for_requests`,
# `expect_handshake_only` and `find_panel_window`. Files named in `show_on_failure` (relative to `work`) are printed
# when a check fails.

# Sourced right after the script has checked its arguments: a script not yet on a virtual X
# display of its own runs again under xvfb-run, with the same arguments.
if [[ -z ${QV_E2E_ON_XVFB:-} ]]; then
    if ! command -v xvfb-run >/dev/null; then
        echo "$(basename "$0"): xvfb-run is missing (scripts/deps.sh installs it)" >&2
        exit 1
    fi
    export QV_E2E_ON_XVFB=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

work=$(mktemp -d)
tracked_pids=()
show_on_failure=()

e2e_cleanup() {
    local pid
    for pid in "${tracked_pids[@]}"; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAILED: $*" >&2
    local f
    for f in "${show_on_failure[@]}"; do
        if [[ -s $work/$f ]]; then
            echo "--- $f" >&2
            cat "$work/$f" >&2
        fi
    done
    exit 1
}

# Ends process $1 with the script.
track() {
    tracked_pids+=("$1")
}

# Process $1 has been waited for: its number may be another's soon.
untrack() {
    local kept=() pid
    for pid in "${tracked_pids[@]}"; do
        [[ $pid == "$1" ]] || kept+=("$pid")
    done
    tracked_pids=("${kept[@]}")
}

# start_sensor SIM: the simulated sensor on a free loopback port, logging every request it
# receives to $work/sensor.log. Sets `sensor_pid` and `port`.
start_sensor() {
    "$1" --tcp 0 --log "$work/sensor.log" >"$work/sim.out" 2>/dev/null &
    sensor_pid=$!
    track "$sensor_pid"
    port=
    local i
    for ((i = 0; i < liveness_limit * 10; i++)); do
        port=$(sed -n 's/^listening tcp=\([0-9]\+\).*/\1/p' "$work/sim.out")
        [[ -n $port ]] && return 0
        kill -0 "$sensor_pid" 2>/dev/null || fail "the simulated sensor did not start"
        sleep 0.1
    done
    fail "the simulated sensor did not say where it listens"
}

# make_panel_dir BIN_DIR DIR: a program directory with the panel and its panel and language
# files from BIN_DIR, hard-linked where it can (the panel finds its directory through
# /proc/self/exe, which sees through symbolic links).
make_panel_dir() {
    local from=$1 to=$2 f
    mkdir -p "$to"
    for f in quorvane-panel QuorvaneV10.uir language_ger.lwl language_eng.lwl; do
        ln "$from/$f" "$to/$f" 2>/dev/null || cp "$from/$f" "$to/$f"
    done
}

# write_panel_settings FILE LANGUAGE ID: settings as the panel saves them, for TCP to the
# sensor at `port`.
write_panel_settings() {
    {
        printf '[GENERAL INFO]\r\n'
        printf 'FILE TYPE: = "Panel Settings"\r\n'
        printf 'SCOPE VERSION: = "QUORVANE V1.0"\r\n'
        printf 'PANEL ID: = "%s"\r\n' "$3"
        printf 'LANGUAGE = %s\r\n\r\n' "$2"
        printf '[IP ADDRESSES]\r\n'
        printf 'LIST ITEMS = 1\r\n'
        printf 'IP ADDR 1 = "127.0.0.1"\r\n\r\n'
        printf '[COMMUNICATION SETTINGS]\r\n'
        printf 'COMPROTOCOL = 1\r\n'
        printf 'COMPORT = 1\r\n'
        printf 'BAUDRATE = 4\r\n'
        printf 'IP ADRESS = "127.0.0.1"\r\n'
        printf 'PORT NUMBER = "%s"\r\n' "$port"
    } >"$1"
}

# wait_for_requests N PID: until the sensor has logged N requests; fails if process PID ends
# first.
wait_for_requests() {
    local requests=0 i
    for ((i = 0; i < liveness_limit * 10; i++)); do
        requests=$(grep -c '^rx ' "$work/sensor.log" 2>/dev/null || true)
        ((requests >= $1)) && return 0
        kill -0 "$2" 2>/dev/null || fail "the panel ended during its first connection attempt"
        sleep 0.1
    done
    fail "the sensor saw $requests requests within ${liveness_limit} s, not $1"
}

# The sensor's log holds the handshake's three requests and nothing else.
expect_handshake_only() {
    local expected=$'rx 55 07 00 00 00 00 AA 52\nrx 55 0F 00 00 00 00 AA F3\nrx 55 02 00 00 00 00 AA B9'
    local actual
    actual=$(cat "$work/sensor.log")
    [[ $actual == "$expected" ]] ||
        fail "the sensor logged other requests than the handshake's three:"$'\n'"$actual"
}

# The panel's visible window on the display: sets `window` to its id.
find_panel_window() {
    window=$(timeout "$liveness_limit" xdotool search --sync --onlyvisible --name '^QUORVANE V1\.0$' |
        head -n 1) || true
    [[ -n $window ]] || fail "no visible window titled \"QUORVANE V1.0\""
}
