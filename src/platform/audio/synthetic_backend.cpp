/*
 * Serves scripted capture endpoints whose audio is computed from the engine clock rather than read
 * from a device. SyntheticAudioBackend keeps one script per flow under a mutex. open_default
 * copies the chosen endpoint into a new Stream, so later update calls reach only streams opened
 * afterwards. A Stream counts frames from the backend's origin. Each next_packet hands out the
 * frames whose time has passed since the last packet, at most packet_frames at once, and fill
 * encodes them as 16-bit integers, 32-bit floats or zeros. Per-flow open counters and a condition
 * variable let wait_opened block until enough opens happened.
 */
#include "platform/audio/synthetic_backend.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace quorvel::audio {

SyntheticScript default_synthetic_script() {
  SyntheticScript s;
  s.microphone.format = {48000, 1, 16};
  s.microphone.timeline = {{0, 440, 0.05f}};
  s.microphone.device_name = "Synthetic Microphone";
  s.system.format = {48000, 2, 32};
  s.system.timeline = {{0, 660, 0.2f}};
  s.system.device_name = "Synthetic Output";
  return s;
}

// The system timeline becomes one zero-amplitude segment, so sample_at returns 0 for every system
// frame. The microphone format is fixed at one channel and 16 bits.
void play_on_microphone(SyntheticScript& script, std::vector<float> sound, std::uint32_t sample_rate) {
  script.microphone.format = {sample_rate, 1, 16};
  script.microphone.sound = std::make_shared<const std::vector<float>>(std::move(sound));
  script.system.timeline = {{0, 0, 0.0f}};
}

namespace {
double seconds_between(MonoTime from, MonoTime to) {
  return std::chrono::duration<double>(to - from).count();
}
}  // namespace

class SyntheticAudioBackend::Stream final : public CaptureStream {
 public:
  Stream(std::shared_ptr<EngineClock> clock, MonoTime origin, SyntheticEndpoint script)
      : clock_(std::move(clock)), origin_(origin), script_(std::move(script)) {}

  MixFormat mix_format() const override { return script_.format; }

  Status<AudioError> start() override {
    if (script_.start_error) return Err(*script_.start_error);
    started_at_ = clock_->now();
    // Starting at the frame of the start time rather than 0 means no backlog from before start is
    // delivered. first_frame_ keeps that frame so a recorded sound begins at its first sample.
    next_frame_ = frame_at(started_at_);
    first_frame_ = next_frame_;
    started_ = true;
    return {};
  }

  PacketRead next_packet() override {
    if (!started_) return {};
    const MonoTime now = clock_->now();
    // The failure time is measured from start, while stalls below are measured from the backend's
    // origin. Once the limit is reached, every later call returns Fatal.
    if (script_.fail_after_seconds && seconds_between(started_at_, now) >= *script_.fail_after_seconds) {
      PacketRead r;
      r.kind = PacketRead::Kind::Fatal;
      r.error = AudioError::recording_failed("synthetic device stopped");
      return r;
    }
    const double since_origin = seconds_between(origin_, now);
    for (const auto& stall : script_.stalls) {
      // Inside a stall the read is empty and next_frame_ stays put. The stalled frames therefore
      // pile up and come out on later calls, packet_frames at a time.
      if (since_origin >= stall.at_seconds && since_origin < stall.at_seconds + stall.seconds) return {};
    }
    // Example: at 48 kHz, 12.5 ms after the last delivered frame, ready is 600. With packet_frames
    // 480 this call hands out 480, and the next call hands out the remaining 120 plus whatever
    // became due since.
    const std::int64_t ready = frame_at(now) - next_frame_;
    if (ready <= 0) return {};
    const auto frames = static_cast<std::uint32_t>(std::min<std::int64_t>(ready, script_.packet_frames));
    PacketRead r;
    r.kind = PacketRead::Kind::Packet;
    r.packet.frames = frames;
    fill(r.packet, frames);
    next_frame_ += frames;
    return r;
  }

  void stop() override { started_ = false; }

 private:
  std::int64_t frame_at(MonoTime t) const {
    // The result is the count of whole frames begun since the origin; for example, 0.01 s at 48000
    // Hz gives frame 480.
    return static_cast<std::int64_t>(std::floor(seconds_between(origin_, t) * script_.format.sample_rate));
  }

  float sample_at(std::int64_t frame) const {
    if (script_.sound && !script_.sound->empty()) {
      const auto length = static_cast<std::int64_t>(script_.sound->size());
      // The sound loops, so frame first_frame_ + length plays index 0 again. The index is never
      // negative because fill only asks for frames from next_frame_ on, and next_frame_ starts at
      // first_frame_.
      return (*script_.sound)[static_cast<std::size_t>((frame - first_frame_) % length)];
    }
    const double t = static_cast<double>(frame) / script_.format.sample_rate;
    const SyntheticSegment* seg = nullptr;
    // The chosen segment is the last one in vector order whose from_seconds is at or before t, so
    // the timeline must be sorted by time. Before any segment begins, the result is silence.
    for (const auto& s : script_.timeline) {
      if (s.from_seconds <= t) seg = &s;
    }
    if (!seg || seg->amplitude == 0.0f) return 0.0f;
    return seg->amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * seg->frequency * t));
  }

  void fill(CapturePacket& p, std::uint32_t frames) const {
    const auto& f = script_.format;
    // Every channel of a frame gets the same sample. width is 2 or 4 bytes for the handled depths.
    // Example: 480 stereo 32-bit frames need 480 × 2 × 4 = 3840 bytes.
    const std::size_t width = f.bits_per_sample / 8;
    p.data.resize(static_cast<std::size_t>(frames) * f.channels * width);
    std::uint8_t* out = p.data.data();
    for (std::uint32_t i = 0; i < frames; ++i) {
      const float v = sample_at(next_frame_ + i);
      for (std::uint16_t c = 0; c < f.channels; ++c) {
        if (f.bits_per_sample == 16) {
          // Scaling by 32767 maps 1.0 to 32767 and -1.0 to -32767, and memcpy stores the value in
          // the host's byte order.
          const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
          std::memcpy(out, &s, 2);
        } else if (f.bits_per_sample == 32) {
          std::memcpy(out, &v, 4);
        } else {
          std::memset(out, 0, width);
        }
        out += width;
      }
    }
  }

  std::shared_ptr<EngineClock> clock_;
  MonoTime origin_;
  SyntheticEndpoint script_;
  MonoTime started_at_{};
  std::int64_t next_frame_ = 0;
  std::int64_t first_frame_ = 0;  // where a recorded sound starts playing
  bool started_ = false;
};

SyntheticAudioBackend::SyntheticAudioBackend(std::shared_ptr<EngineClock> clock, SyntheticScript script)
    : clock_(std::move(clock)), origin_(clock_->now()), script_(std::move(script)) {}

Result<std::unique_ptr<CaptureStream>, AudioError> SyntheticAudioBackend::open_default(EndpointFlow flow) {
  std::lock_guard lock(mutex_);
  const SyntheticEndpoint& e = flow == EndpointFlow::Capture ? script_.microphone : script_.system;
  if (!e.present) return Err(AudioError::device_not_found());
  if (e.open_error) return Err(*e.open_error);
  // Index 0 counts capture opens and index 1 the other flow. The count rises only after both
  // checks pass, so failed opens are not counted, and notify_all wakes wait_opened.
  ++opened_[flow == EndpointFlow::Capture ? 0 : 1];
  opened_cv_.notify_all();
  // The Stream gets a copy of the endpoint, taken while the lock is held.
  return std::unique_ptr<CaptureStream>(std::make_unique<Stream>(clock_, origin_, e));
}

std::optional<std::string> SyntheticAudioBackend::default_input_device_name() {
  std::lock_guard lock(mutex_);
  if (!script_.microphone.present) return std::nullopt;
  return script_.microphone.device_name;
}

void SyntheticAudioBackend::update(EndpointFlow flow, const std::function<void(SyntheticEndpoint&)>& change) {
  std::lock_guard lock(mutex_);
  change(flow == EndpointFlow::Capture ? script_.microphone : script_.system);
}

int SyntheticAudioBackend::opened(EndpointFlow flow) const {
  std::lock_guard lock(mutex_);
  return opened_[flow == EndpointFlow::Capture ? 0 : 1];
}

}  // namespace quorvel::audio

namespace quorvel::audio {
bool SyntheticAudioBackend::wait_opened(EndpointFlow flow, int count,
                                        std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is tested before the first wait and after each wakeup, so a count that is
  // already reached returns true at once.
  return opened_cv_.wait_for(lock, timeout,
                             [&] { return opened_[flow == EndpointFlow::Capture ? 0 : 1] >= count; });
}
}  // namespace quorvel::audio
