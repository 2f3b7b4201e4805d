/*
 * Captures from a PulseAudio server through one threaded main loop, which the backend shares with
 * each stream it opens. The shared pointer keeps the loop alive as long as any stream exists.
 * Every public call takes the loop's lock, makes sure the context is ready, and does its work
 * under that lock. Each wait goes through wait_until, which lets go of the lock while it sleeps,
 * so the context can change during a wait and callers check it again afterwards. open_default
 * creates a corked record stream, start() uncorks it, and next_packet() drains what the server
 * holds, carrying any cut frame over to the next call.
 */
#include "platform/audio/pulse_backend.h"

#include <pulse/pulseaudio.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "base/log.h"

namespace quorvel::audio {
namespace {

using Clock = std::chrono::steady_clock;

log::Logger pulse_log() { return log::logger("quorvel_lib::audio::pulse"); }

// Every stream asks for this spec, so mix_format never changes and the server converts from the
// device's own format.
constexpr pa_sample_spec kStreamSpec{PA_SAMPLE_FLOAT32LE, 48000, 2};
// One stereo float frame is 8 bytes, so the packet cap is 48000 × 8 = 384000 bytes, one second of
// audio.
constexpr std::size_t kFrameBytes = 2 * sizeof(float);
// At most this much audio leaves in one packet (the rest waits for the next read).
constexpr std::size_t kMaxPacketBytes = 48000 * kFrameBytes;

}  // namespace

// The threaded main loop and the one connection made on it. Every member is
// used with the loop's lock held (lock()), except from the loop's own thread,
// where the callbacks run with it held already.
class PulseLoop {
 public:
  // When creating or starting the loop fails, loop_ stays null; lock and unlock then do nothing
  // and ensure_context reports the failure.
  explicit PulseLoop(PulseOptions options) : options_(std::move(options)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ && pa_threaded_mainloop_start(loop_) < 0) {
      pa_threaded_mainloop_free(loop_);
      loop_ = nullptr;
    }
  }
  // The context is dropped with the lock held, and the lock is released before
  // pa_threaded_mainloop_stop, which waits for the loop thread.
  ~PulseLoop() {
    if (!loop_) return;
    lock();
    drop_context();
    unlock();
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }
  PulseLoop(const PulseLoop&) = delete;
  PulseLoop& operator=(const PulseLoop&) = delete;

  // No-ops when the loop could not start (every call then fails on ensure_context).
  void lock() {
    if (loop_) pa_threaded_mainloop_lock(loop_);
  }
  void unlock() {
    if (loop_) pa_threaded_mainloop_unlock(loop_);
  }
  pa_threaded_mainloop* raw() { return loop_; }
  const PulseOptions& options() const { return options_; }
  pa_context* context() { return context_; }

  // With no context this reports connection-terminated, matching context_error's text.
  int context_errno() const { return context_ ? pa_context_errno(context_) : PA_ERR_CONNECTIONTERMINATED; }
  // The server's text for the last failure of the connection.
  std::string context_error() const {
    if (!context_) return "Connection terminated";
    return pa_strerror(pa_context_errno(context_));
  }

  // Waits (lock held) until `done` holds or the deadline passed; false on
  // time-out. The loop's thread signals on every state change we listen to.
  template <class Done>
  bool wait_until(Done done, Clock::time_point deadline) {
    // Timer lives on this stack frame; the time event is freed before returning, and the callback
    // runs only under the lock that is held here.
    struct Timer {
      pa_threaded_mainloop* loop;
      bool fired = false;
    } timer{loop_};
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    // When the deadline has already passed, the current answer is returned without waiting.
    if (left.count() <= 0) return done();
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(left.count()));
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    // A time event on the loop fires at the deadline and signals, waking the wait below so that a
    // time-out is noticed.
    pa_time_event* event = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* user) {
          auto* t = static_cast<Timer*>(user);
          t->fired = true;
          pa_threaded_mainloop_signal(t->loop, 0);
        },
        &timer);
    bool ok = true;
    // pa_threaded_mainloop_wait releases the lock while blocked. Every signal, including ones for
    // unrelated state changes, leads back to this check of done.
    while (!done()) {
      if (timer.fired) {
        // After the timer fires, one last check lets a condition that came true at the same moment
        // still count as success.
        ok = done();
        break;
      }
      pa_threaded_mainloop_wait(loop_);
    }
    api->time_free(event);
    return ok;
  }

  // A connection in the ready state (lock held): the one there is, or a new
  // one when there is none or the server dropped it.
  Status<std::string> ensure_context(std::chrono::milliseconds timeout) {
    if (!loop_) return Err(std::string("could not start the PulseAudio main loop"));
    if (context_) {
      // A ready context is reused and a failed or terminated one is replaced; one that is still
      // connecting is waited on below.
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return {};
      if (!PA_CONTEXT_IS_GOOD(state)) drop_context();
    }
    if (!context_) {
      // The state callback signals the loop, so wait_until wakes on each connection state change.
      context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), options_.client_name.c_str());
      if (!context_) return Err(std::string("could not create a PulseAudio context"));
      pa_context_set_state_callback(
          context_,
          [](pa_context*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
          },
          loop_);
      // An empty server string becomes nullptr, which gives the library's default lookup;
      // NOAUTOSPAWN means a missing server is never started.
      const char* server = options_.server.empty() ? nullptr : options_.server.c_str();
      if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        // The text is read before drop_context, because afterwards only "Connection terminated" is
        // available.
        std::string text = context_error();
        drop_context();
        return Err(text);
      }
    }
    // The wait lets go of the lock: another caller may give up on this
    // connection meanwhile (and drop it).
    pa_context* connecting = context_;
    const bool settled = wait_until(
        [&] {
          if (context_ != connecting) return true;
          const auto s = pa_context_get_state(context_);
          return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        Clock::now() + timeout);
    // A replaced context gives "Connection terminated"; a dropped one that was not replaced gives
    // "Timeout".
    if (context_ != connecting) {
      return Err(std::string(context_ ? "Connection terminated" : "Timeout"));
    }
    // A connection that timed out is dropped, so the next call starts a fresh one.
    if (!settled) {
      drop_context();
      return Err(std::string("Timeout"));
    }
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      std::string text = context_error();
      drop_context();
      return Err(text);
    }
    return {};
  }

  struct ServerDefaults {
    std::string source;
    std::string sink;
  };

  // The server's default source and sink (lock held, connection ready).
  Result<ServerDefaults, std::string> server_defaults() {
    // Query sits on the stack; wait_operation cancels a running operation before returning, so the
    // callback cannot write here afterwards.
    struct Query {
      pa_threaded_mainloop* loop;
      ServerDefaults defaults;
      bool answered = false;
    } query{loop_, {}, false};
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* user) {
          auto* q = static_cast<Query*>(user);
          // A null info leaves both names empty, but answered is still set so the wait ends.
          if (info) {
            if (info->default_source_name) q->defaults.source = info->default_source_name;
            if (info->default_sink_name) q->defaults.sink = info->default_sink_name;
          }
          q->answered = true;
          pa_threaded_mainloop_signal(q->loop, 0);
        },
        &query);
    if (!op) return Err(context_error());
    const bool done = wait_operation(op, [&] { return query.answered; });
    if (!done) return Err(query.answered ? context_error() : std::string("Timeout"));
    return query.defaults;
  }

  // Waits for an operation to end (lock held); the callback's data stays
  // untouched after a time-out because the operation is cancelled first.
  template <class Done>
  bool wait_operation(pa_operation* op, Done done) {
    // The wait also ends when the operation leaves RUNNING, so a connection that dies does not
    // hold callers for the whole operation_timeout.
    const bool ok = wait_until([&] { return done() || pa_operation_get_state(op) != PA_OPERATION_RUNNING; },
                               Clock::now() + options_.operation_timeout);
    // Only a still-running operation is cancelled; then the single reference taken by the request
    // is released.
    if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
    pa_operation_unref(op);
    return ok && done();
  }

 private:
  // The state callback is cleared first, so the dying context no longer wakes waiters.
  void drop_context() {
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }

  PulseOptions options_;
  pa_threaded_mainloop* loop_ = nullptr;
  // Null until the first ensure_context and after each drop.
  pa_context* context_ = nullptr;
};

namespace {

// Holds the loop's lock for one scope; each public call of the backend and stream takes it this
// way.
class LoopLock {
 public:
  explicit LoopLock(PulseLoop& loop) : loop_(loop) { loop_.lock(); }
  ~LoopLock() { loop_.unlock(); }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  PulseLoop& loop_;
};

// State callback of record streams; it wakes the wait in open_default on each stream state change.
void signal_loop(pa_stream*, void* loop) {
  pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

// Holds a shared reference to the loop, so the loop thread and the connection outlive the backend
// while this stream exists.
class PulseStream final : public CaptureStream {
 public:
  PulseStream(std::shared_ptr<PulseLoop> loop, pa_stream* stream, bool loopback)
      : loop_(std::move(loop)), stream_(stream), loopback_(loopback) {}
  ~PulseStream() override {
    LoopLock lock(*loop_);
    release();
  }

  MixFormat mix_format() const override { return {kStreamSpec.rate, kStreamSpec.channels, 32}; }

  Status<AudioError> start() override {
    LoopLock lock(*loop_);
    // A released stream, or one that left READY, cannot start.
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) {
      return Err(AudioError::recording_failed(loop_->context_error()));
    }
    struct Cork {
      pa_threaded_mainloop* loop;
      bool answered = false;
      bool success = false;
    } cork{loop_->raw()};
    // The stream was created corked; uncorking with 0 makes the server start delivering, and the
    // result is confirmed by the callback.
    pa_operation* op = pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* user) {
          auto* c = static_cast<Cork*>(user);
          c->success = success != 0;
          c->answered = true;
          pa_threaded_mainloop_signal(c->loop, 0);
        },
        &cork);
    if (!op) return Err(AudioError::recording_failed(loop_->context_error()));
    // A failure is either no answer before operation_timeout ("Timeout") or a refusal from the
    // server, which gives the connection's text.
    if (!loop_->wait_operation(op, [&] { return cork.answered; }) || !cork.success) {
      return Err(
          AudioError::recording_failed(cork.answered ? loop_->context_error() : std::string("Timeout")));
    }
    pulse_log()->info(loopback_ ? "PulseAudio monitor stream of the default sink running"
                                : "PulseAudio stream of the default source running");
    return {};
  }

  // Everything the server holds for us now, in one packet; a hole in the
  // stream (lost or never-written audio) becomes zeros of its length.
  PacketRead next_packet() override {
    LoopLock lock(*loop_);
    PacketRead read;
    // A stopped stream reads as Empty, not Fatal.
    if (!stream_) return read;
    // A stream that left READY, for example after the server dropped it, ends the capture with the
    // connection's text.
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return fatal(loop_->context_error());
    // The bytes of a cut frame from the previous call come first, so that frame is completed.
    std::vector<std::uint8_t> bytes = std::move(partial_);
    partial_.clear();
    // The cap is checked before each fragment, so one packet can exceed it by up to one fragment.
    while (bytes.size() < kMaxPacketBytes && pa_stream_readable_size(stream_) > 0) {
      const void* data = nullptr;
      std::size_t n = 0;
      if (pa_stream_peek(stream_, &data, &n) < 0) return fatal(loop_->context_error());
      if (n == 0) break;  // nothing more; a null peek of 0 bytes needs no drop
      if (data) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
      } else {
        // A null pointer with a nonzero size is a hole; writing zeros keeps later audio at its
        // right time.
        bytes.insert(bytes.end(), n, 0);
      }
      // Each peeked fragment, a hole included, is released once it has been copied.
      pa_stream_drop(stream_);
    }
    // For example, 7685 bytes gives 7680 (960 frames) in the packet, and the last 5 bytes wait in
    // partial_.
    const std::size_t whole = bytes.size() - bytes.size() % kFrameBytes;
    if (whole < bytes.size())
      partial_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end());
    bytes.resize(whole);
    // Empty when nothing was readable or only part of a frame arrived.
    if (bytes.empty()) return read;
    read.kind = PacketRead::Kind::Packet;
    read.packet.frames = static_cast<std::uint32_t>(bytes.size() / kFrameBytes);
    read.packet.data = std::move(bytes);
    return read;
  }

  void stop() override {
    LoopLock lock(*loop_);
    release();
  }

 private:
  static PacketRead fatal(std::string text) {
    PacketRead r;
    r.kind = PacketRead::Kind::Fatal;
    r.error = AudioError::recording_failed(std::move(text));
    return r;
  }

  // Shared by stop and the destructor; after the first call stream_ is null, so later calls do
  // nothing. Disconnect happens only while the stream's state is still good.
  void release() {
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  std::shared_ptr<PulseLoop> loop_;
  pa_stream* stream_;  // guarded by the loop's lock
  // Used only to choose the log text.
  bool loopback_;
  std::vector<std::uint8_t> partial_;  // a frame cut at a packet's end
};

}  // namespace

// No connection is made here; the first probe or open connects.
PulseAudioBackend::PulseAudioBackend(PulseOptions options)
    : loop_(std::make_shared<PulseLoop>(std::move(options))) {}

PulseAudioBackend::~PulseAudioBackend() = default;

// available() is this call's success; the connect time-out bounds how long it can block.
Status<std::string> PulseAudioBackend::probe() {
  LoopLock lock(*loop_);
  return loop_->ensure_context(loop_->options().connect_timeout);
}

std::optional<std::string> PulseAudioBackend::default_input_device_name() {
  LoopLock lock(*loop_);
  // Any connection failure reads as "no device" rather than as an error.
  if (!loop_->ensure_context(loop_->options().connect_timeout)) return std::nullopt;
  auto defaults = loop_->server_defaults();
  if (!defaults || defaults->source.empty()) return std::nullopt;
  return defaults->source;
}

Result<std::unique_ptr<CaptureStream>, AudioError> PulseAudioBackend::open_default(EndpointFlow flow) {
  const bool loopback = flow == EndpointFlow::RenderLoopback;
  LoopLock lock(*loop_);
  if (auto connected = loop_->ensure_context(loop_->options().connect_timeout); !connected) {
    return Err(AudioError::initialization(connected.error()));
  }
  auto defaults = loop_->server_defaults();
  if (!defaults) return Err(AudioError::initialization(defaults.error()));
  // A server without a default source (or sink, for loopback) yields DeviceNotFound before any
  // stream is made.
  if ((loopback ? defaults->sink : defaults->source).empty()) return Err(AudioError::device_not_found());

  // The query let go of the lock; another caller may have dropped a failed connection.
  if (!loop_->context() || pa_context_get_state(loop_->context()) != PA_CONTEXT_READY) {
    return Err(AudioError::initialization(loop_->context_error()));
  }
  pa_channel_map map;
  pa_channel_map_init_stereo(&map);
  pa_stream* stream =
      pa_stream_new(loop_->context(), loopback ? "System audio" : "Microphone", &kStreamSpec, &map);
  if (!stream) return Err(AudioError::initialization(loop_->context_error()));
  // Undoes the stream setup on each failure path after pa_stream_new, so the stream is
  // disconnected and unreferenced exactly once.
  auto give_up = [&](AudioError e) -> Result<std::unique_ptr<CaptureStream>, AudioError> {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    return Err(std::move(e));
  };

  pa_buffer_attr attr;
  std::memset(&attr, 0xff, sizeof attr);  // every field (uint32_t)-1: the server's choice, except:
  // 20 ms of the spec: 960 frames × 8 bytes = 7680 bytes per fragment.
  attr.fragsize = static_cast<std::uint32_t>(
      pa_usec_to_bytes(static_cast<pa_usec_t>(PULSE_FRAGMENT_MS.count()) * 1000, &kStreamSpec));
  // The stream's state changes signal the loop, so the wait below wakes.
  pa_stream_set_state_callback(stream, signal_loop, loop_->raw());

  // Loopback records the monitor of the default sink; null records the default source.
  const char* device = loopback ? "@DEFAULT_MONITOR@" : nullptr;
  // ADJUST_LATENCY makes the server size its buffering around fragsize; START_CORKED keeps data
  // back until start().
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
  if (pa_stream_connect_record(stream, device, &attr, flags) < 0) {
    return give_up(AudioError::initialization(loop_->context_error()));
  }
  const bool settled = loop_->wait_until(
      [&] {
        const auto s = pa_stream_get_state(stream);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
      },
      Clock::now() + loop_->options().operation_timeout);
  if (!settled) return give_up(AudioError::initialization("Timeout"));
  if (pa_stream_get_state(stream) != PA_STREAM_READY) {
    // PA_ERR_NOENTITY means the device named in the query was gone by the time the stream
    // connected, which is reported as DeviceNotFound.
    if (loop_->context_errno() == PA_ERR_NOENTITY) return give_up(AudioError::device_not_found());
    return give_up(AudioError::initialization(loop_->context_error()));
  }
  const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream);
  pulse_log()->debug("{} stream on {} ready, fragment {} bytes", loopback ? "System-audio" : "Microphone",
                     pa_stream_get_device_name(stream) ? pa_stream_get_device_name(stream) : "?",
                     got ? got->fragsize : 0u);
  // The stream takes its own reference to the loop, along with ownership of the pa_stream.
  return std::unique_ptr<CaptureStream>(std::make_unique<PulseStream>(loop_, stream, loopback));
}

}  // namespace quorvel::audio
