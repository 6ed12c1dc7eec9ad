#!/usr/bin/env bash
# desktop.sh [--lock <file>] <command...>: runs the command on the desktop it finds, or on one of
# its own: without a display, a private Xvfb (it names the display it chose) with a window manager
# (openbox) on it, so that windows have frames, can be moved, and a window is raised when clicked;
# without a session bus, a dbus-daemon of its own (it names its address), so that other programs
# can reach the command's services; without a sound server it can reach, a PulseAudio of its own
# with a null sink (it names its address), so that the command's sound works, unheard; without a
# runtime folder (XDG_RUNTIME_DIR), one of its own, private to the user, so that neither the
# program nor the programs it starts complain of a missing one. The X server, the window manager,
# the bus and the sound server run in sessions of their own, out of the terminal's reach: a
# terminal's Ctrl-C, or its SIGHUP when it closes, reaches only this script and the command, which
# ends in its own way on its desktop. All of them go with the command; its status is ours.
#
# With --lock, one command at a time per lock file: the script holds a lock on the file (flock)
# from before it starts anything until the command has ended, however it ends (the kernel lets go
# of a lock with the last process that holds it, and only this script does: nothing it starts
# inherits it), and writes the command's process id there. While another holds it, the script
# says so, with the process id written there, starts nothing and ends with status 1. Without a
# command it only checks, and lets go at once.
set -euo pipefail
lockfile=""
if [ "${1:-}" = "--lock" ]; then
  lockfile="${2:?desktop.sh: --lock needs a file}"
  shift 2
fi
lock_fd=""
runtime=""
xvfb_pid=""
wm_pid=""
wm_log=""
displayfile=""
bus_pid=""
bus_dir=""
bus_log=""
sound_dir=""
sound_pid=""
child=""

# SIGINT and SIGQUIT as the command takes them: as a command started in the foreground does (a
# command a script starts in the background finds both ignored), unless they were ignored already
# when this script started (then the command inherits that, as from a shell).
defaults=""
for name in INT QUIT; do
  if [ -z "$(trap -p "$name")" ]; then defaults="${defaults:+$defaults,}$name"; fi
done

# Sends `signal` to process `pid` and waits until it has gone (at most five seconds; then for good).
stop_process() {
  local signal=$1 pid=$2
  kill -s "$signal" "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# (Its own status must not become the script's: the command's is.)
cleanup() {
  if [ -n "$wm_pid" ]; then stop_process TERM "$wm_pid"; fi
  if [ -n "$xvfb_pid" ]; then stop_process TERM "$xvfb_pid"; fi
  if [ -n "$bus_pid" ]; then stop_process TERM "$bus_pid"; fi
  if [ -n "$sound_pid" ]; then stop_process TERM "$sound_pid"; fi
  if [ -n "$sound_dir" ]; then rm -rf "$sound_dir"; fi
  if [ -n "$bus_log" ]; then rm -f "$bus_log"; fi
  if [ -n "$bus_dir" ]; then rm -rf "$bus_dir"; fi
  if [ -n "$wm_log" ]; then rm -f "$wm_log"; fi
  if [ -n "$displayfile" ]; then rm -f "$displayfile"; fi
  if [ -n "$runtime" ]; then rm -rf "$runtime"; fi
  return 0
}
trap cleanup EXIT

# Every signal that ends a process unless it is caught: while the command runs it is passed on
# to the command, which ends in its own way (a service manager's SIGTERM, a closed terminal's
# SIGHUP, Ctrl-C, Ctrl-\, SIGUSR1, SIGALRM, ...); before, the script ends and takes away what it
# started. (Not the signals that stop, continue or are ignored by default, nor SIGKILL.)
on_signal() {
  if [ -n "$child" ]; then
    kill -s "$1" "$child" 2>/dev/null || true
  else
    exit $((128 + $(kill -l "$1")))
  fi
}
for number in $(seq 1 64); do
  name="$(kill -l "$number" 2>/dev/null)" || continue
  case "$name" in
    "" | KILL | STOP | CHLD | CONT | TSTP | TTIN | TTOU | URG | WINCH) continue ;;
  esac
  # shellcheck disable=SC2064
  trap "on_signal $name" "$name"
done

# The lock first: a copy already running on the same lock file gets no second desktop. Every
# process started below runs without the lock's descriptor ({lock_fd}>&-), so that none of them
# holds the lock after the script has gone; without --lock the descriptor is /dev/null's.
if [ -n "$lockfile" ]; then
  if ! touch "$lockfile" 2>/dev/null; then
    echo "The lock file $lockfile cannot be written: nothing is started" >&2
    exit 1
  fi
  exec {lock_fd}>>"$lockfile"
  if ! flock -n "$lock_fd"; then
    holder="$(head -c 64 "$lockfile" | head -n1 | tr -cd '0-9')"
    folder="$(cd "$(dirname "$lockfile")" && pwd)"
    echo "A copy of the program already runs on the folder $folder (process ${holder:-unknown}): a second one is not started" >&2
    exit 1
  fi
  if [ $# -eq 0 ]; then exit 0; fi
  echo "$$" >"$lockfile"
else
  exec {lock_fd}</dev/null
fi

if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
  runtime="$(mktemp -d "${TMPDIR:-/tmp}/vyx-runtime.XXXXXX")"
  chmod 700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # Xvfb picks a free display itself and names it once it is ready.
  displayfile="$(mktemp)"
  # (setsid: in a session of its own, as are the window manager and the bus below.)
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 3>"$displayfile" >/dev/null 2>&1 {lock_fd}>&- &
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
  # The window manager, once it manages the screen (it names its check window on the root window:
  # a second or so; at most twenty). One that ends as it starts (it happens, now and then) is
  # started once more. Without one the program runs all the same, its windows without frames.
  if command -v openbox >/dev/null; then
    wm_log="$(mktemp)"
    managed=""
    how=""
    for attempt in 1 2; do
      setsid openbox --sm-disable >/dev/null 2>"$wm_log" {lock_fd}>&- &
      wm_pid=$!
      for _ in $(seq 1 200); do
        if ! kill -0 "$wm_pid" 2>/dev/null; then
          wm_status=0
          wait "$wm_pid" || wm_status=$?
          how="${how}  openbox (start $attempt) ended with status $wm_status"$'\n'"$(sed 's/^/  openbox: /' "$wm_log" | head -n 20)"$'\n'
          wm_pid=""
          break
        fi
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
          managed=1
          break
        fi
        sleep 0.1
      done
      # Only one that ended is started again; one that runs without managing the screen is not.
      if [ -n "$managed" ] || [ -n "$wm_pid" ]; then break; fi
    done
    if [ -z "$managed" ]; then
      if [ -n "$wm_pid" ]; then
        stop_process TERM "$wm_pid"
        wm_pid=""
        how="  openbox ran 20 s without managing the screen"$'\n'"$(sed 's/^/  openbox: /' "$wm_log" | head -n 20)"$'\n'
      fi
      echo "The window manager (openbox) did not start on $DISPLAY; the program runs without one: its windows have no frames and cannot be moved" >&2
      printf '%s' "$how" | grep -v '^$' >&2 || true
    fi
  else
    echo "No window manager (openbox is not installed); the program runs without one: its windows have no frames and cannot be moved" >&2
  fi
fi
# No session bus (none named, and none at its usual place in the runtime folder): one of its own,
# on a socket in a private folder, once it takes connections.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "$XDG_RUNTIME_DIR/bus" ]; then
  if command -v dbus-daemon >/dev/null; then
    bus_dir="$(mktemp -d "${TMPDIR:-/tmp}/vyx-bus.XXXXXX")"
    chmod 700 "$bus_dir"
    bus_log="$(mktemp)"
    setsid dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus_dir/bus" \
      --print-address=3 3>"$bus_dir/address" >/dev/null 2>"$bus_log" {lock_fd}>&- &
    bus_pid=$!
    for _ in $(seq 1 200); do
      [ -s "$bus_dir/address" ] && break
      kill -0 "$bus_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$bus_dir/address" ]; then
      DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$bus_dir/address")"
      export DBUS_SESSION_BUS_ADDRESS
      echo "No session bus: the program's services are on a bus of its own, DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" >&2
    else
      stop_process TERM "$bus_pid"
      bus_pid=""
      echo "No session bus, and dbus-daemon did not start: other programs cannot reach the program" >&2
      sed 's/^/  dbus-daemon: /' "$bus_log" | head -n 20 >&2
    fi
  else
    echo "No session bus (dbus-daemon is not installed): other programs cannot reach the program" >&2
  fi
fi
# No sound server the command's sound library can reach (where it looks: PULSE_SERVER, the
# runtime folder, the user's settings; not one it would start itself): a PulseAudio of its own,
# on a socket in a private folder, with a null sink (and a source over its monitor) as the
# defaults, once it takes connections (a second or so; twenty at most).
if command -v pactl >/dev/null && command -v pulseaudio >/dev/null; then
  sound_dir="$(mktemp -d "${TMPDIR:-/tmp}/vyx-sound.XXXXXX")"
  chmod 700 "$sound_dir"
  # The user's client settings (a default server named there counts), without the start of a
  # server of the user's own that they may ask for.
  user_conf="${PULSE_CLIENTCONFIG:-${XDG_CONFIG_HOME:-${HOME:-}/.config}/pulse/client.conf}"
  [ -r "$user_conf" ] || user_conf=/etc/pulse/client.conf
  { cat "$user_conf" 2>/dev/null || true; printf '\nautospawn = no\n'; } >"$sound_dir/client.conf"
  if PULSE_CLIENTCONFIG="$sound_dir/client.conf" timeout 10 pactl info >/dev/null 2>&1 {lock_fd}>&-; then
    rm -rf "$sound_dir"
    sound_dir=""
  else
    mkdir -m 700 "$sound_dir/runtime" "$sound_dir/state"
    PULSE_RUNTIME_PATH="$sound_dir/runtime" PULSE_STATE_PATH="$sound_dir/state" \
      setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
      --system=no --disable-shm=yes \
      -L "module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$sound_dir/native" \
      -L "module-null-sink sink_name=vyx_null sink_properties=device.description=VYX_Null_Output" \
      -L "module-remap-source master=vyx_null.monitor source_name=vyx_mic source_properties=device.description=VYX_Remap_Input" \
      -L "module-always-sink" >/dev/null 2>"$sound_dir/log" {lock_fd}>&- &
    sound_pid=$!
    sound_server="unix:$sound_dir/native"
    ready=""
    for _ in $(seq 1 200); do
      if [ -S "$sound_dir/native" ] &&
        PULSE_SERVER="$sound_server" PULSE_CLIENTCONFIG="$sound_dir/client.conf" timeout 10 pactl info >/dev/null 2>&1; then
        ready=1
        break
      fi
      kill -0 "$sound_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -n "$ready" ]; then
      PULSE_SERVER="$sound_server" timeout 10 pactl set-default-sink vyx_null >/dev/null 2>&1 || true
      PULSE_SERVER="$sound_server" timeout 10 pactl set-default-source vyx_mic >/dev/null 2>&1 || true
      export PULSE_SERVER="$sound_server"
      echo "No sound server: the program's sound goes to a PulseAudio of its own with a null sink (nothing is heard), PULSE_SERVER=$PULSE_SERVER" >&2
    else
      stop_process TERM "$sound_pid"
      sound_pid=""
      echo "No sound server, and PulseAudio did not start: the program has no sound" >&2
      sed 's/^/  pulseaudio: /' "$sound_dir/log" | head -n 20 >&2
      rm -rf "$sound_dir"
      sound_dir=""
    fi
  fi
else
  echo "No sound server check (pactl or pulseaudio is not installed): the program's sound may not work" >&2
fi

# The command runs as a child, so that an end asked of this script reaches it (above) and it ends
# in its own way; the desktop goes once it has ended, and its status is ours.
# (Its standard input stays the script's: a job in the background would read from /dev/null.)
if [ -n "$defaults" ]; then
  env --default-signal="$defaults" "$@" 0<&0 {lock_fd}>&- &
else
  "$@" 0<&0 {lock_fd}>&- &
fi
child=$!
if [ -n "$lockfile" ]; then echo "$child" >"$lockfile"; fi
# A signal taken while waiting ends the wait early: wait again until the command is gone.
while kill -0 "$child" 2>/dev/null; do
  wait "$child" || true
done
status=0
wait "$child" || status=$?
exit $status
