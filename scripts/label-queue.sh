#!/bin/sh
# A print spooler of its own for the label printer, touching none of the
# machine's printers: a private cupsd whose configuration, socket, job files
# and logs lie in STATE, a folder of the caller's own that only it can enter
# (mode 0700, made afresh: mktemp -d), reached only through its own socket,
# with one queue that writes each job it prints as a PDF file
# FOLDER/label-<job>.pdf on the tool label's page (label-queue.ppd here):
# only the label files go into FOLDER. Only the user
# who started it uses it: it takes a request only from a client whose process
# the socket shows to be that user, whatever name the client says. Neither
# folder, nor any folder above them, may be one another user can change.
# Job numbers go on from the labels already in FOLDER, and no file there is
# ever replaced.
#
#   label-queue.sh start STATE FOLDER [QUEUE]   prints the socket (CUPS_SERVER)
#                                               on its first line; says why and
#                                               exits 1 where no spooler can be
#                                               started
#   label-queue.sh stop STATE                   stops that spooler, empties STATE
#
# A start cut short (Ctrl-C, a hang-up, a TERM) stops what it started. While
# STATE/hold exists, the queue's device keeps each job (up to a minute): a job
# stuck at the printer. LABEL_QUEUE_HISTORY=No starts a spooler that keeps no
# record of finished jobs, as some sites set theirs.
set -e
[ $# -ge 2 ] || { echo "usage: $0 start STATE FOLDER [QUEUE] | stop STATE" >&2; exit 2; }
ACTION=$1
STATE=$2
CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
# The rule for folders no other user can change, the demo's own.
. "$(dirname "$0")/demo-workdir.sh"

# ours PID: PID is this spooler, the daemon run on its own configuration,
# not whatever process took a leftover pid file's number after a crash; its
# program may have been replaced on disk since it started (an upgrade: /proc
# then names it "... (deleted)").
ours() {
    case "$1" in '' | *[!0-9]*) return 1 ;; esac
    running=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
    [ "${running% (deleted)}" = "$(readlink -f "$CUPSD")" ] &&
        tr '\0' '\n' <"/proc/$1/cmdline" 2>/dev/null | grep -qxF "$STATE/conf/cupsd.conf"
}

# stop: ends the daemon of STATE, also one this start has only just started
# (its pid not written yet, as when a signal cuts the start short there),
# and empties STATE. A daemon caught before it runs finds no configuration.
stop() {
    pid=$(cat "$STATE/cupsd.pid" 2>/dev/null) || pid=$!
    if ours "$pid" && kill "$pid" 2>/dev/null; then
        i=0
        while ours "$pid" && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
    fi
    find "$STATE" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
}

# STATE: a folder of this user's own that no other can enter or change.
[ -d "$STATE" ] && [ ! -L "$STATE" ] && [ "$(stat -c %u:%a "$STATE")" = "$(id -u):700" ] &&
    STATE=$(cd -P "$STATE" && pwd) && [ -z "$(folder_refusal "$STATE")" ] || {
    echo "the spooler's folder $STATE is not a private folder of this user's own (mode 0700)" >&2
    exit 1
}
SOCKET="$STATE/socket/cups.sock"
case "$ACTION" in
stop) stop; exit 0 ;;
start) ;;
*) echo "$0: unknown action $ACTION" >&2; exit 2 ;;
esac
[ $# -ge 3 ] || { echo "usage: $0 start STATE FOLDER [QUEUE]" >&2; exit 2; }
FOLDER=$(cd "$3" && pwd)
QUEUE=${4:-LabelWriter}
refusal=$(folder_refusal "$FOLDER")
if [ -n "$refusal" ]; then
    echo "the labels folder $FOLDER: $refusal" >&2
    exit 1
fi
if [ ! -x "$CUPSD" ]; then
    echo "no print spooler daemon (cupsd) on this machine" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "the print spooler daemon runs its printer only for the system's administrator" >&2
    exit 1
fi
OWNER=$(id -un)
HISTORY=${LABEL_QUEUE_HISTORY:-Yes}
case "$HISTORY" in Yes | No) ;; *) echo "$0: LABEL_QUEUE_HISTORY is Yes or No" >&2; exit 2 ;; esac
on_end_signals stop
stop
# The next job number: past every label already there, so a new start
# names no label of an earlier run.
last=0
for f in "$FOLDER"/label-*.pdf; do
    n=${f##*/label-}
    n=${n%.pdf}
    case "$n" in '' | *[!0-9]* | ??????????*) continue ;; esac
    n=${n#"${n%%[!0]*}"}
    [ "${n:-0}" -le "$last" ] || last=$n
done
mkdir -p "$STATE/conf/ppd" "$STATE/conf/ssl" "$STATE/spool/tmp" "$STATE/cache" "$STATE/log" "$STATE/run" \
    "$STATE/bin/backend" "$STATE/bin/filter" "$STATE/socket"
chmod 0700 "$STATE/socket"
# The spooler's own programs, and the device that writes the PDF files.
for d in /usr/lib/cups/*; do
    [ "${d##*/}" = backend ] || [ "${d##*/}" = filter ] || ln -s "$d" "$STATE/bin/${d##*/}"
done
for f in /usr/lib/cups/filter/*; do [ -e "$f" ] && ln -s "$f" "$STATE/bin/filter/"; done
# Its folders, quoted for the device's shell.
cat >"$STATE/bin/backend/labelpdf" <<BACKEND
#!/bin/sh
# labelpdf:FOLDER: each job as FOLDER/label-<job>.pdf, written whole in a new
# hidden file of its own there before it is named so. It writes in no other
# folder, follows no link and replaces no file: a name already taken fails
# the job.
if [ \$# -eq 0 ]; then
    echo 'direct labelpdf "Unknown" "Label PDF files"'
    exit 0
fi
dir=$(quoted "$FOLDER")
[ "\${DEVICE_URI#labelpdf:}" = "\$dir" ] || { echo "ERROR: labels go to \$dir only" >&2; exit 1; }
case "\$1" in '' | *[!0-9]*) exit 1 ;; esac
n=0
while [ -e $(quoted "$STATE/hold") ] && [ \$n -lt 600 ]; do sleep 0.1; n=\$((n + 1)); done
tmp=\$(mktemp "\$dir/.label-\$1.XXXXXX") || exit 1
trap 'rm -f "\$tmp"; exit 1' HUP INT TERM
if { if [ -n "\$6" ]; then cat "\$6"; else cat; fi >"\$tmp"; } && chmod 0644 "\$tmp" &&
    mv -T --no-clobber "\$tmp" "\$dir/label-\$1.pdf" && [ ! -e "\$tmp" ]; then
    exit 0
fi
rm -f "\$tmp"
echo "ERROR: label-\$1.pdf not written" >&2
exit 1
BACKEND
chmod 0700 "$STATE/bin/backend/labelpdf"
cat >"$STATE/conf/cups-files.conf" <<CONF
ServerRoot $STATE/conf
ServerBin $STATE/bin
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
RequestRoot $STATE/spool
TempDir $STATE/spool/tmp
CacheDir $STATE/cache
StateDir $STATE/run
AccessLog $STATE/log/access_log
ErrorLog $STATE/log/error_log
PageLog $STATE/log/page_log
SystemGroup root
PeerCred on
CONF
cat >"$STATE/conf/cupsd.conf" <<CONF
Listen $SOCKET
Browsing No
LogLevel warn
DefaultAuthType Basic
WebInterface No
PreserveJobHistory $HISTORY
PreserveJobFiles No
MaxJobTime 120
<Location />
  Order allow,deny
  Allow all
  AuthType Default
  Require user $OWNER
</Location>
<Policy default>
  <Limit All>
    AuthType Default
    Require user $OWNER
    Order deny,allow
  </Limit>
</Policy>
CONF
printf 'NextJobId %d\n' $((last + 1)) >"$STATE/cache/job.cache"
"$CUPSD" -f -c "$STATE/conf/cupsd.conf" -s "$STATE/conf/cups-files.conf" >"$STATE/log/cupsd.out" 2>&1 &
echo $! >"$STATE/cupsd.pid"
export CUPS_SERVER="$SOCKET"
# Asked in English whatever the caller's language: the phrase matched is the English one.
running() { LC_ALL=C lpstat -r 2>/dev/null | grep -q "^scheduler is running"; }
i=0
while ! running && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if ! running ||
    ! lpadmin -p "$QUEUE" -E -v "labelpdf:$FOLDER" -P "$(dirname "$0")/label-queue.ppd" \
        >"$STATE/log/lpadmin.out" 2>&1 ||
    ! lpadmin -d "$QUEUE" >>"$STATE/log/lpadmin.out" 2>&1; then
    reason=$(cat "$STATE/log/cupsd.out" "$STATE/log/error_log" "$STATE/log/lpadmin.out" 2>/dev/null | tail -n 1)
    stop
    echo "the print spooler daemon did not start its queue: $reason" >&2
    exit 1
fi
echo "$SOCKET"
