/*
 * Turns interleaved float samples into Opus packets and writes them as an Ogg stream through
 * OggPacketWriter, into either a caller's sink or an internal MemorySink. ensure_stream builds the
 * stream, encoder and writer lazily, at the first whole frame or at finish, and first writes
 * OpusHead and OpusTags on their own pages. push gathers samples into frames of channels ×
 * OPUS_FRAME_SAMPLES. encode_frame turns each frame into a packet but writes only the packet
 * before it, keeping the newest one held. finish_to_sink pads the remainder, writes the held
 * packet as end of stream, finishes the sink and drops the stream.
 */
#include "audio/opus_encoder.h"

#include <fmt/format.h>
#include <opus/opus.h>

#include <cstring>

namespace quorvel::audio {

struct OpusOggEncoder::Stream {
  OggPacketWriter writer;
  // The raw pointer lets finish take the bytes back out after the writer has put them there.
  MemorySink* memory;  // owned by writer; null for an outside sink
  ::OpusEncoder* encoder = nullptr;
  std::uint8_t channels;
  std::uint64_t granule = 0;
  // The held packet is kept so that whichever packet turns out to be last can carry the
  // end-of-stream flag.
  std::optional<std::pair<std::vector<std::uint8_t>, std::uint64_t>> held;  // packet, its granule
  std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(OPUS_MAX_PACKET);

  Stream(std::unique_ptr<ByteSink> s, MemorySink* mem, ::OpusEncoder* enc, std::uint8_t ch)
      : writer(OGG_STREAM_SERIAL, std::move(s)), memory(mem), encoder(enc), channels(ch) {}
  ~Stream() {
    if (encoder) opus_encoder_destroy(encoder);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};

std::vector<std::uint8_t> opus_head_packet(std::uint8_t channels, std::int32_t sample_rate) {
  // The packet holds magic, version 1 and the channel count, then two zero pre-skip bytes. The
  // rate follows little-endian, and a zero gain and mapping family 0 close the 19 bytes.
  std::vector<std::uint8_t> p = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, channels, 0, 0};
  const auto rate = static_cast<std::uint32_t>(sample_rate);
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(rate >> (8 * i)));
  p.insert(p.end(), {0, 0, 0});  // output gain 0, mapping family 0
  return p;
}

std::vector<std::uint8_t> opus_tags_packet() {
  static constexpr char vendor[] = "Quorvel";
  const auto len = static_cast<std::uint32_t>(sizeof(vendor) - 1);
  std::vector<std::uint8_t> p = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's'};
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(len >> (8 * i)));
  p.insert(p.end(), vendor, vendor + len);
  // A count of zero user comments ends the packet.
  p.insert(p.end(), {0, 0, 0, 0});
  return p;
}

std::string opus_error_text(const char* call, int code) {
  // Codes above 0 or below -7 are all folded into -8 before the lookup.
  if (code > 0 || code < -7) code = -8;
  return fmt::format("{}: {}", call, opus_strerror(code));
}

AudioError ogg_head_error(const std::string& e) { return AudioError::recording_failed("ogg head: " + e); }
AudioError ogg_tags_error(const std::string& e) { return AudioError::recording_failed("ogg tags: " + e); }

namespace {
// An audio page that could not be written: the page writer's own failures say
// "ogg audio: …", the file's (a full disk) carry the system's text alone.
AudioError audio_write_error(const OggPacketWriter& writer, const std::string& e) {
  // sink_failed means the writer's last failure came from the sink, so that text passes through
  // without the "ogg audio: " prefix.
  return AudioError::recording_failed(writer.sink_failed() ? e : "ogg audio: " + e);
}
}  // namespace

OpusOggEncoder::OpusOggEncoder(std::int32_t sample_rate, std::uint8_t channels)
    : sample_rate_(sample_rate), channels_(channels) {}
OpusOggEncoder::OpusOggEncoder(std::int32_t sample_rate, std::uint8_t channels,
                               std::unique_ptr<ByteSink> sink)
    : sample_rate_(sample_rate), channels_(channels), sink_(std::move(sink)) {}
OpusOggEncoder::~OpusOggEncoder() = default;
OpusOggEncoder::OpusOggEncoder(OpusOggEncoder&&) noexcept = default;
OpusOggEncoder& OpusOggEncoder::operator=(OpusOggEncoder&&) noexcept = default;

std::uint64_t OpusOggEncoder::granule() const { return stream_ ? stream_->granule : 0; }

Result<OpusOggEncoder::Stream*, AudioError> OpusOggEncoder::ensure_stream() {
  if (stream_) return stream_.get();
  if (channels_ != 1 && channels_ != 2) {
    return Err(
        AudioError::recording_failed(fmt::format("unsupported channel count for Opus: {}", channels_)));
  }
  int err = 0;
  ::OpusEncoder* enc = opus_encoder_create(sample_rate_, channels_, OPUS_APPLICATION_VOIP, &err);
  if (err != OPUS_OK || !enc) {
    if (enc) opus_encoder_destroy(enc);
    return Err(AudioError::recording_failed("opus init: " + opus_error_text("opus_encoder_create", err)));
  }
  if (int rc = opus_encoder_ctl(enc, OPUS_SET_BITRATE(OPUS_BITRATE)); rc < 0) {
    opus_encoder_destroy(enc);
    return Err(AudioError::recording_failed("opus bitrate: " +
                                            opus_error_text("opus_encoder_ctl(OPUS_SET_BITRATE)", rc)));
  }
  // The outside sink is moved out on this first call. When none was given, a MemorySink is made
  // and its raw pointer is kept for finish.
  std::unique_ptr<ByteSink> sink = std::move(sink_);
  MemorySink* memory = nullptr;
  if (!sink) {
    auto m = std::make_unique<MemorySink>();
    memory = m.get();
    sink = std::move(m);
  }
  auto stream = std::make_unique<Stream>(std::move(sink), memory, enc, channels_);
  // Each header uses EndOfPage so it sits alone on its own page with granule 0, ahead of any
  // audio.
  if (auto st = stream->writer.write_packet(opus_head_packet(channels_, sample_rate_), 0,
                                            OggPacketWriter::Ending::EndOfPage);
      !st) {
    // On failure the local stream is destroyed, which frees the encoder, and stream_ stays null.
    return Err(ogg_head_error(st.error()));
  }
  if (auto st = stream->writer.write_packet(opus_tags_packet(), 0, OggPacketWriter::Ending::EndOfPage); !st) {
    return Err(ogg_tags_error(st.error()));
  }
  // stream_ is set only after both headers are written, so a later call finds either no stream or
  // a complete one.
  stream_ = std::move(stream);
  return stream_.get();
}

Status<AudioError> OpusOggEncoder::encode_frame(Stream& stream, const float* frame) {
  const int n = opus_encode_float(stream.encoder, frame, static_cast<int>(OPUS_FRAME_SAMPLES),
                                  stream.scratch.data(), static_cast<opus_int32>(OPUS_MAX_PACKET));
  if (n < 0)
    return Err(AudioError::recording_failed("opus encode: " + opus_error_text("opus_encode_float", n)));
  // The granule counts 48 kHz units at 960 per frame. After three frames it is 2880, and that
  // value is stored with the packet just made.
  stream.granule += OPUS_GRANULE_STEP;
  auto previous = std::move(stream.held);
  stream.held.emplace(std::vector<std::uint8_t>(stream.scratch.begin(), stream.scratch.begin() + n),
                      stream.granule);
  // Only the packet before this one is written, so the first frame writes nothing.
  if (previous) {
    if (auto st =
            stream.writer.write_packet(previous->first, previous->second, OggPacketWriter::Ending::Normal);
        !st)
      return Err(audio_write_error(stream.writer, st.error()));
  }
  return {};
}

Status<AudioError> OpusOggEncoder::push(std::span<const float> samples) {
  const std::size_t frame = static_cast<std::size_t>(channels_) * OPUS_FRAME_SAMPLES;
  // A channel count of 0 makes frame 0, and the loop below would never advance. ensure_stream
  // refuses that count first.
  if (frame == 0) {
    auto s = ensure_stream();  // reports the channel count
    if (!s) return Err(s.error());
  }
  std::size_t pos = 0;
  if (!partial_.empty()) {
    // A pending partial frame is topped up first. For example, in mono with 200 samples pending
    // and 500 pushed, 120 complete the frame. One more frame is then encoded from positions 120 to
    // 439, and the last 60 stay in partial_.
    const std::size_t take = std::min(frame - partial_.size(), samples.size());
    partial_.insert(partial_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(take));
    pos = take;
    if (partial_.size() < frame) return {};
    auto s = ensure_stream();
    if (!s) return Err(s.error());
    if (auto st = encode_frame(**s, partial_.data()); !st) return st;
    partial_.clear();
  }
  while (samples.size() - pos >= frame) {
    auto s = ensure_stream();
    if (!s) return Err(s.error());
    if (auto st = encode_frame(**s, samples.data() + pos); !st) return st;
    pos += frame;
  }
  // Anything shorter than one frame waits for the next push or for finish.
  partial_.insert(partial_.end(), samples.begin() + static_cast<std::ptrdiff_t>(pos), samples.end());
  return {};
}

Result<std::vector<std::uint8_t>, AudioError> OpusOggEncoder::finish() {
  auto done = finish_to_sink();
  if (!done) return Err(done.error());
  return std::move(finished_bytes_);
}

Result<std::uint64_t, AudioError> OpusOggEncoder::finish_to_sink() {
  // The vector is moved out, then cleared, so partial_ is empty afterwards whatever state the move
  // left it in.
  std::vector<float> partial = std::move(partial_);
  partial_.clear();
  auto s = ensure_stream();
  if (!s) return Err(s.error());
  Stream& stream = **s;
  const std::size_t frame = static_cast<std::size_t>(channels_) * OPUS_FRAME_SAMPLES;
  // A remainder is zero-padded to a whole frame. With nothing encoded yet (granule 0), one silent
  // frame is made so there is an audio packet to end the stream on.
  if (!partial.empty() || stream.granule == 0) {
    std::vector<float> padded(frame, 0.0f);
    std::copy(partial.begin(), partial.end(), padded.begin());
    if (auto st = encode_frame(stream, padded.data()); !st) return Err(st.error());
  }
  auto held = std::move(stream.held);
  stream.held.reset();
  if (held) {
    // EndOfStream flushes the final page with its end flag set.
    if (auto st = stream.writer.write_packet(held->first, held->second, OggPacketWriter::Ending::EndOfStream);
        !st)
      return Err(audio_write_error(stream.writer, st.error()));
  }
  // A failure of the file itself (a full disk) carries the system's text alone.
  if (auto st = stream.writer.sink().finish(); !st) return Err(AudioError::recording_failed(st.error()));
  // The size is read before the stream is dropped, because the count lives in its writer.
  const std::uint64_t size = stream.writer.bytes_written();
  // Only the MemorySink case has bytes to keep; with an outside sink, finished_bytes_ stays empty.
  if (stream.memory) finished_bytes_ = stream.memory->take();
  stream_.reset();
  return size;
}

}  // namespace quorvel::audio
