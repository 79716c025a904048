#!/bin/sh
# A print spooler of its own for the label printer, touching none of the
# machine's printers: a private cupsd in FOLDER/spooler, reached only through
# its own socket, with one queue that writes each job it prints as a PDF file
# FOLDER/label-<job>.pdf.
#
#   label-queue.sh start FOLDER [QUEUE]   prints the socket (CUPS_SERVER) on
#                                         its first line; says why and exits 1
#                                         where no spooler can be started
#   label-queue.sh stop FOLDER            stops that spooler, removes its state
#
# While FOLDER/spooler/hold exists, the queue's device keeps each job (up to
# a minute): a job stuck at the printer.
set -e
[ $# -ge 2 ] || { echo "usage: $0 start|stop FOLDER [QUEUE]" >&2; exit 2; }
ACTION=$1
FOLDER=$(cd "$2" && pwd)
QUEUE=${3:-LabelWriter}
STATE="$FOLDER/spooler"
SOCKET="$STATE/cups.sock"

stop() {
    if [ -f "$STATE/cupsd.pid" ]; then
        pid=$(cat "$STATE/cupsd.pid")
        if kill "$pid" 2>/dev/null; then
            i=0
            while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        fi
    fi
    rm -rf "$STATE"
}

case "$ACTION" in
stop) stop; exit 0 ;;
start) ;;
*) echo "$0: unknown action $ACTION" >&2; exit 2 ;;
esac

CUPSD=$(command -v cupsd || echo /usr/sbin/cupsd)
if [ ! -x "$CUPSD" ]; then
    echo "no print spooler daemon (cupsd) on this machine" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "the print spooler daemon runs its printer only for the system's administrator" >&2
    exit 1
fi
stop
mkdir -p "$STATE/conf/ppd" "$STATE/conf/ssl" "$STATE/spool/tmp" "$STATE/cache" "$STATE/log" "$STATE/run" \
    "$STATE/bin/backend" "$STATE/bin/filter"
# The spooler's own programs, and the device that writes the PDF files.
for d in /usr/lib/cups/*; do
    [ "${d##*/}" = backend ] || [ "${d##*/}" = filter ] || ln -s "$d" "$STATE/bin/${d##*/}"
done
for f in /usr/lib/cups/filter/*; do [ -e "$f" ] && ln -s "$f" "$STATE/bin/filter/"; done
cat >"$STATE/bin/backend/labelpdf" <<'BACKEND'
#!/bin/sh
# labelpdf:/FOLDER: each job as FOLDER/label-<job>.pdf, written whole before
# it is named so.
if [ $# -eq 0 ]; then
    echo 'direct labelpdf "Unknown" "Label PDF files"'
    exit 0
fi
dir=${DEVICE_URI#labelpdf:}
state=${0%/bin/backend/*}
n=0
while [ -e "$state/hold" ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n + 1)); done
if [ -n "$6" ]; then cat "$6"; else cat; fi >"$dir/.label-$1.pdf" || exit 1
chmod 0644 "$dir/.label-$1.pdf" && mv "$dir/.label-$1.pdf" "$dir/label-$1.pdf"
BACKEND
chmod 0700 "$STATE/bin/backend/labelpdf"
chmod 0755 "$STATE" "$STATE/bin" "$STATE/bin/backend" "$STATE/bin/filter"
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
CONF
cat >"$STATE/conf/cupsd.conf" <<CONF
Listen $SOCKET
Browsing No
LogLevel warn
DefaultAuthType None
WebInterface No
PreserveJobHistory Yes
PreserveJobFiles No
MaxJobTime 120
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
"$CUPSD" -f -c "$STATE/conf/cupsd.conf" -s "$STATE/conf/cups-files.conf" >"$STATE/log/cupsd.out" 2>&1 &
echo $! >"$STATE/cupsd.pid"
export CUPS_SERVER="$SOCKET"
running() { lpstat -r 2>/dev/null | grep -q "^scheduler is running"; }
i=0
while ! running && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
if ! running ||
    ! lpadmin -p "$QUEUE" -E -v "labelpdf:$FOLDER" >"$STATE/log/lpadmin.out" 2>&1 ||
    ! lpadmin -d "$QUEUE" >>"$STATE/log/lpadmin.out" 2>&1; then
    reason=$(cat "$STATE/log/cupsd.out" "$STATE/log/error_log" "$STATE/log/lpadmin.out" 2>/dev/null | tail -n 1)
    stop
    echo "the print spooler daemon did not start its queue: $reason" >&2
    exit 1
fi
echo "$SOCKET"
