# Test environment of the PulseAudio capture tests: a private PulseAudio
# server under a temporary folder, with two null sinks whose monitors are the
# "system audio" (pv_sink, the default sink) and the feed of two virtual
# microphones (pv_mic fed through pv_mic_sink, the default source, and pv_mic2
# fed through pv_mic2_sink), plus a second, disposable server that a test may
# stop, and a third server without any device. Source it from bash:
#   . tests/pulse/pulse-env.sh; pulse_env_up || exit 1; ...; pulse_env_down
# Exports PULSE_SERVER (libpulse and pactl use it), QUORVEL_TEST_PULSE=1 and
# QUORVEL_TEST_DISPOSABLE_PULSE_SERVER / _PID and QUORVEL_TEST_EMPTY_PULSE_SERVER.

# The null sinks must be float32le 48 kHz stereo without rewinds, or monitor
# recordings lose most of the audio.
PULSE_ENV_SINK_ARGS="format=float32le rate=48000 channels=2 norewinds=1"

# pulse_env_start_server DIR: starts one server whose socket is DIR/native;
# prints its process id.
pulse_env_start_server() {
  local dir=$1
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir/state" \
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=file:"$dir/pulse.log" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    --load="module-null-sink sink_name=pv_sink $PULSE_ENV_SINK_ARGS sink_properties=device.description=pv_sink" \
    --load="module-null-sink sink_name=pv_mic_sink $PULSE_ENV_SINK_ARGS sink_properties=device.description=pv_mic_sink" \
    --load="module-null-sink sink_name=pv_mic2_sink $PULSE_ENV_SINK_ARGS sink_properties=device.description=pv_mic2_sink" \
    --load="module-remap-source master=pv_mic_sink.monitor source_name=pv_mic source_properties=device.description=pv_mic" \
    --load="module-remap-source master=pv_mic2_sink.monitor source_name=pv_mic2 source_properties=device.description=pv_mic2" \
    >"$dir/pulse.stdout" 2>&1 </dev/null &
  echo $!
}

# pulse_env_start_empty_server DIR: a server with no sink and no source.
pulse_env_start_empty_server() {
  local dir=$1
  mkdir -p "$dir" && chmod 700 "$dir" || return 1
  HOME="$dir" XDG_RUNTIME_DIR="$dir" PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir/state" \
  pulseaudio --daemonize=no -n --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
    --log-target=file:"$dir/pulse.log" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
    >"$dir/pulse.stdout" 2>&1 </dev/null &
  echo $!
}

# pulse_env_wait SERVER [plain]: waits (10 s at most) until the server
# answers, then (unless "plain") makes pv_sink and pv_mic its defaults.
pulse_env_wait() {
  local server=$1 plain=${2:-} i=0
  until PULSE_SERVER=$server pactl info >/dev/null 2>&1; do
    i=$((i + 1))
    if [ $i -gt 200 ]; then echo "pulseaudio at $server did not answer" >&2; return 1; fi
    sleep 0.05
  done
  [ -n "$plain" ] && return 0
  PULSE_SERVER=$server pactl set-default-sink pv_sink && PULSE_SERVER=$server pactl set-default-source pv_mic
}

pulse_env_up() {
  PULSE_ENV_DIR=$(mktemp -d /tmp/quorvel-pulse.XXXXXX) || return 1
  PULSE_ENV_PID=$(pulse_env_start_server "$PULSE_ENV_DIR/main") || return 1
  PULSE_ENV_SPARE_PID=$(pulse_env_start_server "$PULSE_ENV_DIR/spare") || return 1
  PULSE_ENV_EMPTY_PID=$(pulse_env_start_empty_server "$PULSE_ENV_DIR/empty") || return 1
  export PULSE_SERVER="unix:$PULSE_ENV_DIR/main/native"
  export QUORVEL_TEST_DISPOSABLE_PULSE_SERVER="unix:$PULSE_ENV_DIR/spare/native"
  export QUORVEL_TEST_DISPOSABLE_PULSE_PID=$PULSE_ENV_SPARE_PID
  export QUORVEL_TEST_EMPTY_PULSE_SERVER="unix:$PULSE_ENV_DIR/empty/native"
  export QUORVEL_TEST_PULSE=1
  if ! pulse_env_wait "$PULSE_SERVER" || ! pulse_env_wait "$QUORVEL_TEST_DISPOSABLE_PULSE_SERVER" ||
    ! pulse_env_wait "$QUORVEL_TEST_EMPTY_PULSE_SERVER" plain; then
    cat "$PULSE_ENV_DIR"/*/pulse.stdout >&2
    pulse_env_down
    return 1
  fi
}

pulse_env_down() {
  local p
  for p in ${PULSE_ENV_PID:-} ${PULSE_ENV_SPARE_PID:-} ${PULSE_ENV_EMPTY_PID:-}; do kill "$p" 2>/dev/null; done
  for p in ${PULSE_ENV_PID:-} ${PULSE_ENV_SPARE_PID:-} ${PULSE_ENV_EMPTY_PID:-}; do wait "$p" 2>/dev/null; done
  # PULSE_ENV_KEEP=1 keeps the servers' logs.
  if [ -n "${PULSE_ENV_DIR:-}" ] && [ -z "${PULSE_ENV_KEEP:-}" ]; then rm -rf "$PULSE_ENV_DIR"; fi
  unset PULSE_SERVER QUORVEL_TEST_DISPOSABLE_PULSE_SERVER QUORVEL_TEST_DISPOSABLE_PULSE_PID
  unset QUORVEL_TEST_EMPTY_PULSE_SERVER QUORVEL_TEST_PULSE
  true
}
