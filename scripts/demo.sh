#!/bin/sh
# Installs what is missing (a PDF viewer too, when none is registered),
# builds, prepares a demo working directory with the simulators and starts the
# program there with the stand-in camera, on the current X display or, when
# there is none, on a virtual one (Xvfb). Stopping the program (or this
# script) stops the simulators. While the program already runs in the demo
# working directory it refuses, as the program would, before it starts or
# writes anything: the running demo keeps its simulators and settings. So it
# does with a working folder another user could change, and a lock file the
# program would not take.
set -e
# A relative folder is the caller's, from where the caller stands: taken so
# before the script moves to the checkout.
for var in T8A_DEMO_DIR T8A_DEMO_BUILD; do
    eval "dir=\${$var-}"
    case "$dir" in '' | /*) ;; *) eval "$var=\$(pwd)/\${dir#./}" ;; esac
done
cd "$(dirname "$0")/.."
ROOT=$(pwd)
# T8A_DEMO_BUILD: another build tree to check and run (the tools smoke run
# starts the demo from the tested one).
BUILD="${T8A_DEMO_BUILD:-$ROOT/build-demo}"
. "$ROOT/scripts/demo-workdir.sh"
DEMO="${T8A_DEMO_DIR:-$BUILD/demo}"
# In the checkout (outside its build folders) the build check would see the
# demo's files as changed sources and build again at every start.
checkout=$(readlink -m "$ROOT")
case "$(readlink -m "$DEMO")/" in
"$checkout"/build*/*) ;;
"$checkout"/*)
    echo "demo: Refusing the working folder $DEMO: it lies in the checkout $ROOT; give T8A_DEMO_DIR a folder outside it" >&2
    exit 1
    ;;
esac
# What it starts runs as this user, often the system's administrator: in no
# folder another user could change under it.
refusal=$(demo_folder_refusal "$DEMO")
if [ -n "$refusal" ]; then
    echo "demo: Refusing $refusal" >&2
    exit 1
fi
refusal=$(demo_lock_refusal "$DEMO")
if [ -n "$refusal" ]; then
    echo "demo: Unable to take the lock file $DEMO/T8A_M.lock: $refusal" >&2
    exit 1
fi
# One demo at a time in a folder: a start holds the folder's lock from here
# to its end, so a second start refuses at once and touches nothing of the
# first, also before its program has taken its own lock.
mkdir -p "$DEMO"
held=0
hold_demo_folder "$DEMO" || held=$?
[ $held -ne 2 ] || exit 1
if [ $held -ne 0 ] || demo_in_execution "$DEMO"; then
    if demo_in_execution "$DEMO"; then
        echo "demo: Program already in execution (T8A_M runs in $DEMO)" >&2
    else
        echo "demo: another demo is starting in $DEMO" >&2
    fi
    exit 1
fi
cleanup() {
    stop_demo_processes
}
at_end cleanup
# Said at once: the check below takes seconds even with nothing to build.
say "demo: checking the build ..."

./scripts/install-deps.sh --viewer
# A display that does not answer would leave the program's start to fail on
# it, with nothing on any screen: said before anything starts, with the
# command that runs the demo on a virtual display, the demo's own variables
# as given.
if [ -n "$DISPLAY" ] && ! timeout 10 xdpyinfo >/dev/null 2>&1; then
    again="DISPLAY="
    for var in T8A_DEMO_DIR T8A_DEMO_BUILD TMPDIR; do
        eval "value=\${$var-}"
        [ -z "$value" ] || again="$again $var=$(shell_word "$value")"
    done
    echo "demo: the X display $DISPLAY does not answer (no X server there, or it does not admit this user); without DISPLAY the demo runs on a virtual display of its own: $again $(shell_word "$0")" >&2
    exit 1
fi
# Before the build: the operator guide it makes is drawn by a program of the
# toolkit too.
private_runtime_dir

# The build's progress goes to its log: a start with nothing to build prints
# only the demo's lines; a failed build shows the end of its log. Only what
# the demo runs is built (target demo-programs), not the tests and
# benchmarks. A configured build directory is configured again by the build
# itself when a CMake file changed.
# Even with nothing to build, the build tool takes seconds to find so: a
# build that no file of the checkout is newer than is not asked again.
mkdir -p "$BUILD"
# One build at a time in a build tree: another demo's start waits here.
lock_build "$BUILD" || exit 1
STAMP="$BUILD/demo-built.stamp"
if [ -x "$BUILD/T8A_M" ] && [ -f "$STAMP" ] && [ -z "$(find "$ROOT" \( -path "$ROOT/build*" -o -path "$ROOT/.git" \) \
    -prune -o -newer "$STAMP" -print -quit)" ]; then
    echo "demo: no file changed since the last build of the demo" >"$BUILD/build.log"
else
    [ -x "$BUILD/T8A_M" ] || say "demo: first build into $BUILD, this takes minutes (progress in $BUILD/build.log)"
    # Marked before it starts: a file changed while it builds is built next time.
    touch "$STAMP.new"
    if ! { { [ -f "$BUILD/CMakeCache.txt" ] && [ -f "$BUILD/Makefile" ] \
        || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release; } \
        && cmake --build "$BUILD" -j"$(nproc)" --target demo-programs; } >"$BUILD/build.log" 2>&1; then
        rm -f "$STAMP.new"
        tail -n 30 "$BUILD/build.log" >&2
        echo "demo: the build failed, see $BUILD/build.log" >&2
        exit 1
    fi
    mv "$STAMP.new" "$STAMP"
fi
unlock_build

prepare_demo_workdir "$DEMO"
start_label_printer "$DEMO/labels"

if [ -z "$DISPLAY" ]; then
    start_virtual_display || exit 1
    say "demo: no X display, running on the virtual display $DISPLAY"
fi

cd "$DEMO"
start_program "$BUILD/T8A_M"
sleep 3
if kill -0 "$APP" 2>/dev/null && "$BUILD/tools/screen-shot" "$DEMO/screenshot.png"; then
    say "demo: screenshot of the screen saved in $DEMO/screenshot.png"
fi
say "demo: T8A_M runs in $DEMO (board simulator on $PTY, DNC server $DNC_SOCKET, scanner $SCANNER, RFID head $RFID_PTY)"
say "demo: take the RFID tag away with: touch $DEMO/rfid-tag.bin.away (rm it to put the tag back)"
say "demo: take the camera away with: touch $DEMO/camera.away (a stalled camera; echo fail >$DEMO/camera.away for a failing one; rm it to bring the camera back)"
say_taken_away "$DEMO"
# Commands from other terminals find the simulators of build-demo/demo by
# themselves; those of another demo directory by its socket file.
SCAN="$BUILD/tools/dm-sim --scan DM-0001"
[ "$DEMO" -ef "$BUILD/demo" ] || SCAN="$SCAN --name $DEMO/dm-sim.socket"
say "demo: scan a tool code with: $SCAN"
say "demo: close the program, or press Ctrl-C, to end the demo"
wait "$APP" || true
