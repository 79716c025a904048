# Sourced by the demo scripts (ROOT and BUILD set): finding the program
# running in a demo working directory, refusing folders another user could
# change (label-queue.sh sources it for that rule too), starting the
# simulators and preparing a demo working directory (one way for every
# script), and starting a virtual display. Each
# function sets the variables named with it in the caller's shell, so its
# clean-up can stop what was started.

# The processes started so far (none yet), and the runtime folder made for them.
RUNTIME=""
APP=""
SIM=""
CNC=""
DM=""
RFID=""
XVFB=""
XAUTH_DIR=""
LABELS=""
WATCH=""

# at_end CLEANUP: runs the command CLEANUP once when the script ends, however
# it ends: at its end, on Ctrl-C, a kill or a closed terminal (a hang-up;
# left to itself, a hang-up ends the script alone and leaves the spooler and
# Xvfb running, which both outlive it), or a reader of its output that went
# away (its output piped into head, or less quit): found at its next write
# (SIGPIPE) or, while it writes nothing, by a watcher (watch_output_reader).
# Every end's first step ignores further end signals (timeout sends INT to
# the script and again to its group; a hang-up reaches every process of the
# terminal again once its shell has ended): none cuts CLEANUP or the programs
# it runs short, and one that comes as the script ends on its own runs the
# same CLEANUP, once.
at_end() {
    END_CLEANUP=$1
    trap "trap '' INT TERM HUP PIPE; end_once" EXIT
    on_end_signals end_once
    watch_output_reader
}

# on_end_signals COMMAND: on INT, TERM, HUP or PIPE the script ignores
# further ones, runs COMMAND and exits (status 128 and the signal's number).
on_end_signals() {
    for end in INT:130 TERM:143 HUP:129 PIPE:141; do
        trap "trap '' INT TERM HUP PIPE; $1; exit ${end#*:}" "${end%:*}"
    done
}

# end_once: the clean-up at_end names, the first time only; the watcher first.
end_once() {
    set -- "$END_CLEANUP"
    END_CLEANUP=""
    [ -z "$WATCH" ] || kill "$WATCH" 2>/dev/null || true
    WATCH=""
    [ -z "$1" ] || $1
}

# watch_output_reader: where the script's output or errors go into a pipe,
# starts a watcher (WATCH) that sends the script SIGPIPE as soon as the
# pipe's reader is gone, also when the script writes nothing more (after its
# last line). A pipe's write end shows as readable only once no reader is
# left. A terminal or a file has no reader to lose.
watch_output_reader() {
    [ -p /dev/stdout ] || [ -p /dev/stderr ] || return 0
    perl -e '$script = getppid; $watched = "";
        vec($watched, fileno $_, 1) = -p $_ && (fcntl($_, 3, 0) & 3) == 1 for *STDOUT, *STDERR;
        until (getppid != $script || select($gone = $watched, undef, undef, 0.5) > 0) {}
        kill PIPE => $script if getppid == $script;
        select(undef, undef, undef, 0.2) while getppid == $script;' 8<&- 9<&- &
    WATCH=$!
}

# quoted TEXT: TEXT as one word for the shell, in single quotes.
quoted() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }

# shell_word TEXT: TEXT as one word of a command line, quoted where it needs it.
shell_word() {
    case "$1" in
    '' | *[!A-Za-z0-9_./:=@%+,-]*) quoted "$1" ;;
    *) printf '%s' "$1" ;;
    esac
}

# start_program PROGRAM [ARGUMENT...]: starts the program in the background
# (APP), holding none of the demo's locks. Its messages go where the demo's
# do, maybe into a pipe whose reader is gone: there a write fails rather than
# kill it mid-run (SIGPIPE ignored); the demo's end then stops it.
start_program() {
    (trap '' PIPE && exec "$@") 8<&- 9<&- &
    APP=$!
}

# say LINE: prints the demo's LINE on its output. Where the output's reader is
# gone the script ends as at every other end, without the shell's note of the
# failed write.
say() {
    printf '%s\n' "$*" 2>/dev/null || exit 141
}

# first_line FILE: waits (up to 5 s) until a simulator wrote its first output
# line (its pseudo-terminal or address) into FILE and prints it.
first_line() {
    i=0
    while [ ! -s "$1" ] && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    head -n 1 "$1"
}

# demo_in_execution DEMO: true while the program runs in DEMO, found as its
# own start finds it: DEMO/T8A_M.lock is locked (flock, as the program holds
# it). What the file says counts for nothing: one left behind may name a
# process that now runs another copy. For a lock file demo_lock_refusal
# passed: a regular file, no link.
demo_in_execution() {
    [ -f "$1/T8A_M.lock" ] && [ ! -L "$1/T8A_M.lock" ] || return 1
    held=0
    flock -n -x -E 75 7 7<"$1/T8A_M.lock" 2>/dev/null || held=$?
    [ "$held" -eq 75 ]
}

# own_lock FILE DESCRIPTOR: opens FILE, a lock of the demo's in a folder no
# other user can change (the folder checks come first), on DESCRIPTOR (8 or
# 9) for the rest of the script: made where missing, as a file only this user
# may open (mode 0600), so that no other user can hold its lock. Says why and
# fails where FILE is something else, which it leaves alone.
own_lock() {
    (umask 077 && set -C && : >"$1") 2>/dev/null || true
    if [ -L "$1" ] || [ ! -f "$1" ] || [ ! -r "$1" ] || [ "$(stat -c %u "$1")" -ne "$(id -u)" ] ||
        [ $((0$(stat -c %a "$1") & 077)) -ne 0 ]; then
        echo "demo: Refusing the lock file $1: not a file of this user's own that only this user may open" >&2
        return 1
    fi
    eval "exec $2<\"\$1\""
}

# hold_demo_folder DEMO: takes the lock of the demo working folder DEMO (its
# file demo.lock) on descriptor 9 for the rest of the script; false while
# another start holds it, 2 where the lock file is not the demo's own (said). What
# the script starts is given no descriptor 9, so nothing that outlives the
# script holds the folder.
hold_demo_folder() {
    own_lock "$1/demo.lock" 9 || return 2
    flock -n 9
}

# lock_build BUILD: holds the build tree BUILD (its file demo-build.lock,
# descriptor 8) until unlock_build; while another demo script builds there,
# says so and waits, an hour at most. Refuses, saying why, a build tree
# another user could change: the demo runs its programs.
lock_build() {
    why=$(folder_refusal "$1")
    [ -z "$why" ] || { echo "demo: Refusing the build folder $1: $why" >&2; return 1; }
    own_lock "$1/demo-build.lock" 8 || return 1
    flock -n 8 && return 0
    say "demo: another demo builds in $1, waiting until it is done (an hour at most) ..."
    flock -w 3600 8 && return 0
    echo "demo: another demo still builds in $1 after an hour; ended without starting anything" >&2
    return 1
}
unlock_build() {
    exec 8<&-
}

# demo_lock_refusal DEMO: why the program's start would refuse DEMO/T8A_M.lock
# (nothing when it would take it): it opens it for writing, following no
# link, and takes only a regular file of one name. The demo says so before it
# starts anything, rather than leave the program's refusal on a virtual
# display nobody sees.
demo_lock_refusal() {
    if [ -L "$1/T8A_M.lock" ]; then
        echo "a symbolic link, not a file of its own"
    elif [ -e "$1/T8A_M.lock" ] && [ ! -f "$1/T8A_M.lock" ]; then
        echo "not a regular file"
    elif { [ -e "$1/T8A_M.lock" ] && { [ ! -w "$1/T8A_M.lock" ] || [ ! -r "$1/T8A_M.lock" ]; }; } ||
        { [ ! -e "$1/T8A_M.lock" ] && [ -d "$1" ] && [ ! -w "$1" ]; }; then
        echo "Permission denied"
    elif [ -f "$1/T8A_M.lock" ] && [ "$(stat -c %h "$1/T8A_M.lock")" -gt 1 ]; then
        echo "a file with other names too"
    fi
}

# folder_refusal FOLDER: why another user could change what lies in FOLDER
# (nothing when none can): FOLDER, a folder above it or a link on the way
# belongs to a user other than this one and the system's administrator, or
# its group or others may write into it (a folder above only without the
# sticky bit, which keeps their hands off what is not theirs). A folder not
# made yet is judged by the folders above it; links both as written and
# where they lead.
folder_refusal() {
    case "$1" in /*) set -- "$1" ;; *) set -- "$(pwd)/$1" ;; esac
    for path in "$1" "$(readlink -m "$1")"; do
        top=1
        while :; do
            if [ -e "${path:-/}" ] || [ -L "${path:-/}" ]; then
                set -- $(stat -c '%u %a %U %G %F' "${path:-/}")
                if [ "$1" -ne 0 ] && [ "$1" -ne "$(id -u)" ]; then
                    echo "${path:-/} belongs to another user ($3)"
                    return
                elif [ "$5" != symbolic ] && [ $((0$2 & 022)) -ne 0 ] &&
                    { [ $top = 1 ] || [ $((0$2 & 01000)) -eq 0 ]; }; then
                    [ $((0$2 & 002)) -ne 0 ] && echo "${path:-/} is writable by other users" ||
                        echo "${path:-/} is writable by its group ($4)"
                    return
                fi
            fi
            top=0
            [ -n "$path" ] || break
            path=${path%/*}
        done
    done
}

# demo_folder_refusal DEMO: why the demo would not work in DEMO (nothing when
# it would): DEMO or its labels folder is one another user can change. Both
# are made first where the folders above allow, so one another user made
# there just before is judged too. So is the temporary folder.
demo_folder_refusal() {
    for pass in before made; do
        [ $pass = before ] || mkdir -p "$1/labels" 2>/dev/null || true
        for folder in "working folder:$1" "labels folder:$1/labels"; do
            why=$(folder_refusal "${folder#*:}")
            [ -z "$why" ] || { echo "the ${folder%%:*} ${folder#*:}: $why"; return; }
        done
    done
    temp_refusal
}

# temp_refusal: why another user could change what the demo, and what it
# starts, make in the temporary folder (TMPDIR, else /tmp): nothing when none
# can. It is judged as a folder above the run's own ones, so a shared one
# whose sticky bit keeps other users' hands off them will do; a path not from
# the root would name another folder for a program started elsewhere.
temp_refusal() {
    case ${TMPDIR:-/tmp} in
    /*) why=$(folder_refusal "${TMPDIR:-/tmp}/$(mktemp -u t8a.XXXXXX)") ;;
    *) why="not a path from the root" ;;
    esac
    [ -z "$why" ] || echo "the temporary folder ${TMPDIR:-/tmp} (TMPDIR): $why"
}

# temp_folder NAME: makes a folder of the run's own (mode 0700) in the
# temporary folder and prints its path; says why and fails where another user
# could change it.
temp_folder() {
    why=$(temp_refusal)
    [ -z "$why" ] || { echo "demo: Refusing $why" >&2; return 1; }
    mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX"
}

# start_axb_sim LOG CHANNEL: starts the board simulator with its output in
# LOG.out and its errors in LOG.err, taking moves through the socket file
# CHANNEL; sets SIM (its process) and PTY (the pseudo-terminal it answers on).
start_axb_sim() {
    "$BUILD/tools/axb-sim" --name "$2" >"$1.out" 2>"$1.err" 9<&- &
    SIM=$!
    PTY=$(first_line "$1.out")
}

# prepare_demo_workdir DEMO: starts the simulators, each printing its
# pseudo-terminal or address first (output in DEMO/<name>.out, errors in
# DEMO/<name>.err): the board
# (SIM, PTY), the CNC-side DNC server (CNC, DNC_SOCKET), the DataMatrix
# scanner (DM, SCANNER) and the RFID head (RFID, RFID_PTY; the tag's bytes in
# DEMO/rfid-tag.bin, no tag in front of the head while rfid-tag.bin.away
# exists; the stand-in camera away while DEMO/camera.away exists); then makes DEMO the demo working directory: the sample files of
# demo/, the settings and the database, all pointing at the simulators. The
# board and the scanner take moves and codes through DEMO/axb-sim.socket and
# DEMO/dm-sim.socket, where `axb-sim --move` and `dm-sim --scan` find them:
# two demos on one machine keep to their own simulators.
# Returns non-zero when a simulator or the preparation failed.
prepare_demo_workdir() {
    mkdir -p "$1"
    for sim in axb-sim cnc-sim dm-sim rfid-sim; do rm -f "$1/$sim.out" "$1/$sim.err"; done
    start_axb_sim "$1/axb-sim" "$1/axb-sim.socket"
    "$BUILD/tools/cnc-sim" >"$1/cnc-sim.out" 2>"$1/cnc-sim.err" 9<&- &
    CNC=$!
    "$BUILD/tools/dm-sim" --name "$1/dm-sim.socket" >"$1/dm-sim.out" 2>"$1/dm-sim.err" 9<&- &
    DM=$!
    "$BUILD/tools/rfid-sim" --tag "$1/rfid-tag.bin" >"$1/rfid-sim.out" 2>"$1/rfid-sim.err" 9<&- &
    RFID=$!
    DNC_SOCKET=$(first_line "$1/cnc-sim.out")
    SCANNER=$(first_line "$1/dm-sim.out")
    RFID_PTY=$(first_line "$1/rfid-sim.out")
    # A simulator refused its channel (one of another run still holds it)
    # prints no terminal and says why.
    for started in "board:axb-sim" "scanner:dm-sim" "RFID head:rfid-sim"; do
        case "$(head -n 1 "$1/${started#*:}.out")" in
        /dev/*) ;;
        *) echo "demo: the ${started%%:*} simulator did not start: $(cat "$1/${started#*:}.err")" >&2; return 1 ;;
        esac
    done
    "$BUILD/tools/make-demo" "$1" "$PTY" "$ROOT/demo" --dnc-socket "$DNC_SOCKET" --scanner "$SCANNER" \
        --rfid-head "$RFID_PTY"
}

# start_label_printer FOLDER: the demo's label printer, a print spooler of its
# own (scripts/label-queue.sh) whose queue "LabelWriter" writes each label as
# FOLDER/label-<job>.pdf; the machine's own printers stay as they are. Its
# state lies in a folder of the run's own, set in LABELS before the spooler
# starts, so whatever ends the run, even while it starts, stops it with the
# rest (stop_demo_processes). Exports CUPS_SERVER for the programs started
# from here. Where no such spooler can be started, says why and points
# CUPS_SERVER at no spooler at all, so a label print says "Printer is not
# ready" rather than reach a printer of the machine.
start_label_printer() {
    mkdir -p "$1"
    LABELS=$(temp_folder t8a-spooler 2>/dev/null) || said=$(temp_refusal)
    # Its first line on success, why not on failure.
    if [ -n "$LABELS" ] && said=$("$ROOT/scripts/label-queue.sh" start "$LABELS" "$1" LabelWriter 2>&1 9<&-); then
        export CUPS_SERVER="$said"
        # The queue the program prints on is the spooler's default.
        unset PRINTER LPDEST
        say "demo: labels print as PDF files into $1 (queue LabelWriter of a print spooler of the demo's own)"
    else
        export CUPS_SERVER="$1/no-spooler.sock"
        say "demo: no label printer ($said): a label print says \"Printer is not ready\""
    fi
}

# start_virtual_display: starts Xvfb (1024x768) on a display it finds free
# itself (-displayfd: one another user's server holds, even one whose files
# were removed, is never taken). It admits only a client that shows the
# run's own cookie, kept in XAUTHORITY in a folder of the run's own (mode
# 0700, removed by stop_demo_processes): the program and the demo's tools,
# no other user. Sets XVFB (its process) and exports DISPLAY and XAUTHORITY;
# says why and returns non-zero unless that very server answers with the
# cookie.
start_virtual_display() {
    XAUTH_DIR=$(temp_folder t8a-display) || return 1
    export XAUTHORITY="$XAUTH_DIR/authority"
    # Its number is known only once it runs (in the file made here, before
    # the server starts): one entry holds the cookie for any display
    # (address family "wild").
    : >"$XAUTHORITY"
    : >"$XAUTH_DIR/display"
    echo "ffff 0000  0000  0012 4d49542d4d414749432d434f4f4b49452d31 0010 $(mcookie)" |
        xauth -q -f "$XAUTHORITY" nmerge - || return 1
    Xvfb -displayfd 3 -auth "$XAUTHORITY" -screen 0 1024x768x24 -nolisten tcp \
        3>"$XAUTH_DIR/display" >"$XAUTH_DIR/xvfb.log" 2>&1 9<&- &
    XVFB=$!
    i=0
    while [ "$(wc -l <"$XAUTH_DIR/display")" -eq 0 ] && [ -e "/proc/$XVFB/exe" ] && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    export DISPLAY=":$(head -n 1 "$XAUTH_DIR/display")"
    if [ "$DISPLAY" = ":" ] || ! xdpyinfo >/dev/null 2>&1 || [ ! -e "/proc/$XVFB/exe" ]; then
        echo "demo: the virtual display did not start as the demo's own: $(tail -n 1 "$XAUTH_DIR/xvfb.log")" >&2
        return 1
    fi
}

# private_runtime_dir: where the session has no runtime folder (XDG_RUNTIME_DIR
# unset, as on a bare virtual display), the toolkit of every program started
# from here would say so on stderr; gives them one of this run's own instead
# (mode 0700, removed by stop_demo_processes) and sets RUNTIME.
private_runtime_dir() {
    [ -z "$XDG_RUNTIME_DIR" ] || return 0
    RUNTIME=$(temp_folder t8a-runtime) || return 1
    export XDG_RUNTIME_DIR="$RUNTIME"
}

# stop_demo_processes: stops what the script started (APP, SIM, CNC, DM, RFID,
# XVFB: each when set), the program first, then the label printer's spooler
# (its state in LABELS, the labels kept), and removes LABELS, also one the
# spooler refused, RUNTIME and XAUTH_DIR when set.
stop_demo_processes() {
    for pid in "$APP" "$SIM" "$CNC" "$DM" "$RFID" "$XVFB"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    [ -z "$LABELS" ] || { "$ROOT/scripts/label-queue.sh" stop "$LABELS" 2>/dev/null || true; rm -rf "$LABELS"; }
    [ -z "$RUNTIME" ] || rm -rf "$RUNTIME"
    [ -z "$XAUTH_DIR" ] || rm -rf "$XAUTH_DIR"
}

# say_taken_away DEMO: says which of the demo's devices a file left from an
# earlier run takes away, and how to give it back.
say_taken_away() {
    [ ! -e "$1/camera.away" ] ||
        say "demo: the camera is away ($1/camera.away is there): rm $1/camera.away to bring the camera back"
    [ ! -e "$1/rfid-tag.bin.away" ] ||
        say "demo: the RFID tag is away ($1/rfid-tag.bin.away is there): rm $1/rfid-tag.bin.away to put the tag back"
}
