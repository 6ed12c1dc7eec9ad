#!/usr/bin/env bash
# desktop.sh <command...>: runs the command on the desktop it finds, or on one of its own: without
# a display, a private Xvfb (it names the display it chose); without a runtime folder
# (XDG_RUNTIME_DIR), one of its own, private to the user, so that neither the program nor the
# programs it starts complain of a missing one. Both go with the command; its status is ours.
set -euo pipefail
runtime=""
xvfb_pid=""
displayfile=""
# (Its own status must not become the script's: the command's is.)
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    # Gone before the script is (at most five seconds; then for good).
    kill "$xvfb_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [ -n "$displayfile" ]; then rm -f "$displayfile"; fi
  if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
  return 0
}
trap cleanup EXIT
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/vyx-runtime.XXXXXX")"
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # Xvfb picks a free display itself and names it once it is ready.
  displayfile="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$displayfile" >/dev/null 2>&1 &
  xvfb_pid=$!
  # (A second or so; a minute at most, on a busy machine.)
  for _ in $(seq 1 600); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  if [ ! -s "$displayfile" ]; then
    echo "No display, and Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$displayfile")"
  echo "No display: the program runs under Xvfb on $DISPLAY" >&2
  if [ -n "${VYX_SCREENSHOT_HINT:-}" ]; then
    echo "To look at it: DISPLAY=$DISPLAY $VYX_SCREENSHOT_HINT /tmp/ic7000vyx.png (the whole screen, menus and dialogs included)" >&2
  fi
fi
# The command runs as a child, so that an end asked of this script (a service manager's SIGTERM,
# a closed terminal's SIGHUP, Ctrl-C, Ctrl-\) reaches it and it ends in its own way; the desktop
# goes once it has ended, and its status is ours.
# (Its standard input stays the script's: a job in the background would read from /dev/null.)
"$@" 0<&0 &
child=$!
for sig in TERM INT HUP QUIT; do
  # shellcheck disable=SC2064
  trap "kill -$sig $child 2>/dev/null || true" "$sig"
done
# A signal taken while waiting ends the wait early: wait again until the command is gone.
while kill -0 "$child" 2>/dev/null; do
  wait "$child" || true
done
status=0
wait "$child" || status=$?
exit $status
