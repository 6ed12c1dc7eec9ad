#!/usr/bin/env bash
# test-services.sh <command...>: runs the command with what the tests need of the desktop:
# a private D-Bus session bus and a private PulseAudio server with a null sink and a remap
# source over its monitor. Both end with the command.
set -euo pipefail
if [ -z "${VYX_IN_SESSION:-}" ]; then
  export VYX_IN_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi
runtime="$(mktemp -d /tmp/vyx-runtime.XXXXXX)"
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/pulse-state"
export HOME="${HOME:-$runtime}"
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
pulse_pid=""
cleanup() {
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
if command -v pulseaudio >/dev/null; then
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --system=no --disable-shm=yes \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
    -L "module-null-sink sink_name=vyx_null sink_properties=device.description=VYX_Null_Output" \
    -L "module-remap-source master=vyx_null.monitor source_name=vyx_mic source_properties=device.description=VYX_Remap_Input" \
    -L "module-always-sink" >"$runtime/pulse.log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  for _ in $(seq 1 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
  done
  if pactl info >/dev/null 2>&1; then
    pactl set-default-sink vyx_null >/dev/null 2>&1 || true
    pactl set-default-source vyx_mic >/dev/null 2>&1 || true
    export VYX_PULSE_READY=1
  else
    echo "warning: the private PulseAudio server did not start; see below" >&2
    cat "$runtime/pulse.log" >&2 || true
  fi
fi
"$@"
