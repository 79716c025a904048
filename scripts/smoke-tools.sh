#!/bin/sh
# Runs every program of tools/ once, briefly, from a build tree (default
# build/, the one scripts/test.sh makes): each benchmark with its smallest
# sizes, each simulator until its first line and then stopped, the other tools
# on scratch folders, the walk-through (demo-tour) and the start-up timing on a
# demo working directory on a virtual display, whose simulators must still run
# at the end, and a start of scripts/demo.sh with nothing to build. Each runs under a time limit; a tool that hangs, crashes, exits
# with an error or writes anything to stderr beyond the notes listed below
# fails the run.
#
#   scripts/smoke-tools.sh [build dir]
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=$(cd "${1:-build}" && pwd)
T="$BUILD/tools"
. "$ROOT/scripts/demo-workdir.sh"

WORK=$(mktemp -d)
TOUR=""
SMOKE_DM=""
DEMO_START=""
cleanup() {
    [ -n "$TOUR" ] && kill "$TOUR" 2>/dev/null || true
    [ -n "$SMOKE_DM" ] && kill "$SMOKE_DM" 2>/dev/null || true
    [ -n "$DEMO_START" ] && kill "$DEMO_START" 2>/dev/null || true
    stop_demo_processes
    rm -rf "$WORK"
}
at_end cleanup

LOG="$WORK/log"
mkdir -p "$LOG"
# A runtime folder of our own: without one the toolkit says so on stderr.
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen

# Lines on stderr that are not faults: the offscreen platform plugin asked to
# raise the camera panel bench's window, and the boxes the tour answers on its
# way (any other box is a fault), among them "No measure line detected"
# answered with Retry (the tour fails if two do not bring the line).
NOTES="$WORK/notes"
cat >"$NOTES" <<'EOF'
^This plugin does not support raise\(\)$
^demo-tour: box "Data are changed, exit anyway \?"$
^demo-tour: box "Replace current data with default values\?"$
^demo-tour: box "Probe [XZ] in (LEFT|RIGHT|TOP|BOTTOM) region of interest"$
^demo-tour: box "Calibration updated"$
^demo-tour: box "No measure line detected": Retry$
EOF

failed=0
# verdict NAME STATUS SECONDS LIMIT [REASON]: reports one tool from its exit
# status and its stderr ($LOG/NAME.err), or as failed for REASON. A benchmark
# that tells a missed timing goal by its status (1, with its goal line) has
# run to its end: a Debug build on a busy machine misses goals.
verdict() {
    reason=${5:-}
    code=$2
    if [ "$code" -eq 1 ] && grep -q -E '^ *goal .*: NOT met$' "$LOG/$1.out" 2>/dev/null; then
        echo "smoke: $1 missed its timing goal in this build"
        code=0
    fi
    if [ -n "$reason" ]; then
        :
    elif [ "$code" -eq 124 ] || [ "$code" -eq 137 ]; then
        reason="did not end within $4 s"
    elif [ "$code" -ne 0 ]; then
        reason="exit status $code"
    elif grep -v -E -f "$NOTES" "$LOG/$1.err" >"$LOG/$1.faults"; then
        reason="wrote to stderr"
    fi
    if [ -z "$reason" ]; then
        echo "smoke: $1 ok ($3 s)"
    else
        echo "smoke: $1 FAILED: $reason" >&2
        sed 's/^/  /' "$LOG/$1.out" "$LOG/$1.err" | tail -n 20 >&2
        failed=$((failed + 1))
    fi
}

# run NAME LIMIT COMMAND...: runs COMMAND to its end within LIMIT seconds.
run() {
    name=$1
    limit=$2
    shift 2
    start=$(date +%s)
    status=0
    timeout -k 5 "$limit" "$@" >"$LOG/$name.out" 2>"$LOG/$name.err" || status=$?
    verdict "$name" "$status" "$(( $(date +%s) - start ))" "$limit"
}

# start_sim NAME PATTERN COMMAND...: starts a simulator (its process in
# SIM_PID) and waits for its first output line, which must match PATTERN.
start_sim() {
    name=$1
    pattern=$2
    shift 2
    "$@" >"$LOG/$name.out" 2>"$LOG/$name.err" &
    SIM_PID=$!
    SIM_STATUS=0
    first=$(first_line "$LOG/$name.out")
    if ! kill -0 "$SIM_PID" 2>/dev/null; then
        wait "$SIM_PID" || SIM_STATUS=$?
        [ "$SIM_STATUS" -ne 0 ] || SIM_STATUS=1
    elif ! echo "$first" | grep -q -E "$pattern"; then
        echo "$name: first line \"$first\" is not $pattern" >>"$LOG/$name.err"
    fi
}

# stop_sim NAME PID: stops the simulator and reports it.
stop_sim() {
    kill "$2" 2>/dev/null || true
    wait "$2" 2>/dev/null || true
    verdict "$1" "$SIM_STATUS" 0 5
}

begin=$(date +%s)

# The demo working directory: its simulators (checked at the end) and
# make-demo.
DEMO="$WORK/demo"
status=0
prepare_demo_workdir "$DEMO" >"$LOG/make-demo.out" 2>"$LOG/make-demo.err" || status=$?
verdict make-demo "$status" 0 0
start_virtual_display

# The tools that show the program on the virtual display; the program runs
# once per working directory, so the tour starts after the start-up timing.
run startup-bench 30 env QT_QPA_PLATFORM=xcb "$T/startup-bench" "$DEMO"
# The tour takes most of a minute (its steps 800 ms apart, for the panels'
# animations): it walks on while the others run.
tour_start=$(date +%s)
(cd "$DEMO" && exec env QT_QPA_PLATFORM=xcb timeout -k 5 90 "$T/demo-tour" "$WORK/shots" 800) \
    >"$LOG/demo-tour.out" 2>"$LOG/demo-tour.err" &
TOUR=$!
run screen-shot 20 env QT_QPA_PLATFORM=xcb "$T/screen-shot" "$WORK/screen.png"

# Benchmarks at their smallest sizes.
run axb-bench 30 "$T/axb-bench" --seconds 1
run campanel-bench 30 "$T/campanel-bench" 2
run camera-end-bench 30 "$T/camera-end-bench" 3
run dnc-bench 30 "$T/dnc-bench" 5 2
run dnc-exchange-bench 30 "$T/dnc-exchange-bench" 2
run name-lookup-bench 30 "$T/name-lookup-bench"
run postpro-bench 30 "$T/postpro-bench" 5 1
run rfid-bench 30 "$T/rfid-bench"
run serial-bench 30 "$T/serial-bench" 5
run serial-line-bench 60 "$T/serial-line-bench"
run tcpserver-bench 30 "$T/tcpserver-bench" 1
run tooling-bench 30 "$T/tooling-bench" 5 1 5
run toolset-bench 30 "$T/toolset-bench" 5 1
run vision-bench 30 "$T/vision-bench" 4 1 200

# A scanner of its own (a channel of its own) handed a code by a second dm-sim.
start_sim dm-sim '^/dev/' "$T/dm-sim" --name "$WORK/dm-sim.socket"
SMOKE_DM=$SIM_PID
run dm-sim-scan 10 "$T/dm-sim" --scan SMOKE-1 --name "$WORK/dm-sim.socket"
i=0
while ! grep -q '^dm-sim: scanned SMOKE-1$' "$LOG/dm-sim.out" && [ $i -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
done
grep -q '^dm-sim: scanned SMOKE-1$' "$LOG/dm-sim.out" || echo "dm-sim: SMOKE-1 was not scanned" >>"$LOG/dm-sim.err"
stop_sim dm-sim "$SMOKE_DM"
SMOKE_DM=""

# The tools that make files.
run make-demo-frames 30 "$T/make-demo-frames" "$WORK/frames"
run make-pictures 30 "$T/make-pictures" "$WORK/pictures"
# As the build runs it, in a session without a runtime folder: it says nothing.
run make-manual 30 env -u XDG_RUNTIME_DIR "$T/make-manual" "$ROOT/README.md" "$WORK/doc" smoke.pdf
[ -s "$WORK/doc/smoke.pdf" ] || { echo "smoke: make-manual FAILED: no smoke.pdf" >&2; failed=$((failed + 1)); }
run T8A_M-version 10 "$BUILD/T8A_M" --version

status=0
wait "$TOUR" || status=$?
TOUR=""
verdict demo-tour "$status" "$(( $(date +%s) - tour_start ))" 90

# The demo started again on the tested build tree, with nothing to build: its
# first line comes at once (within a second), its last one once the program
# runs; then it is stopped as Ctrl-C stops it, with what it started.
ms() { echo $(( $(date +%s%N) / 1000000 )); }
DEMO_RUN="$WORK/demo-start"
demo_begin=$(ms)
T8A_DEMO_BUILD="$BUILD" T8A_DEMO_DIR="$DEMO_RUN" QT_QPA_PLATFORM=xcb timeout -k 5 60 "$ROOT/scripts/demo.sh" \
    >"$LOG/demo-start.out" 2>"$LOG/demo-start.err" &
DEMO_START=$!
first_at=""
last_at=""
while kill -0 "$DEMO_START" 2>/dev/null; do
    now=$(ms)
    [ -n "$first_at" ] || [ ! -s "$LOG/demo-start.out" ] || first_at=$now
    if grep -q '^demo: close the program' "$LOG/demo-start.out"; then
        last_at=$now
        break
    fi
    sleep 0.05
done
kill "$DEMO_START" 2>/dev/null || true
status=0
wait "$DEMO_START" || status=$?
DEMO_START=""
reason=""
first=$(head -n 1 "$LOG/demo-start.out")
if [ -z "$last_at" ]; then
    reason="ended before its last line (exit status $status)"
elif [ "$first" != "demo: checking the build ..." ]; then
    reason="first line \"$first\""
elif [ $((first_at - demo_begin)) -gt 1000 ]; then
    reason="first line after $((first_at - demo_begin)) ms"
elif grep -q -E 'Building|Linking' "$BUILD/build.log"; then
    reason="built something on a start with nothing to build"
else
    echo "smoke: demo start: first line after $((first_at - demo_begin)) ms, last after $((last_at - demo_begin)) ms"
fi
verdict demo-start 0 "$(( (last_at - demo_begin) / 1000 ))" 60 "$reason"

# demo_simulator NAME PID FIRST PATTERN: reports a simulator of the demo
# working directory after the tour: its first line FIRST matches PATTERN, it
# still runs, and its stderr (DEMO/NAME.err) holds nothing beyond the notes.
demo_simulator() {
    cat "$DEMO/$1.out" >"$LOG/demo-$1.out" 2>/dev/null || true
    cat "$DEMO/$1.err" >"$LOG/demo-$1.err" 2>/dev/null || true
    echo "$3" | grep -q -E "$4" || echo "$1: first line \"$3\" is not $4" >>"$LOG/demo-$1.err"
    # A process that ended but was not waited for yet has no program left.
    running=$(readlink "/proc/$2/exe" 2>/dev/null) || running=""
    running=${running% (deleted)}
    ended=""
    if [ "${running##*/}" != "$1" ]; then
        status=0
        wait "$2" 2>/dev/null || status=$?
        ended="ended during the run (exit status $status)"
    fi
    verdict "demo-$1" 0 "$(( $(date +%s) - begin ))" 0 "$ended"
}
demo_simulator axb-sim "$SIM" "$PTY" '^/dev/'
demo_simulator cnc-sim "$CNC" "$DNC_SOCKET" '^127\.0\.0\.1:[0-9]+$'
demo_simulator dm-sim "$DM" "$SCANNER" '^/dev/'
demo_simulator rfid-sim "$RFID" "$RFID_PTY" '^/dev/'

echo "smoke: $(( $(date +%s) - begin )) s"
if [ "$failed" -ne 0 ]; then
    echo "smoke: $failed tool(s) failed" >&2
    exit 1
fi
