// OpusOggEncoder: turns interleaved f32 samples into a complete Opus-in-Ogg
// file (RFC 7845) in memory: OpusHead page, OpusTags page, then one packet per
// 20 ms frame; the last packet is held back so it can end the stream. Used by
// stop and recovery with 16 kHz mono. One owner, one thread; move-only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio/ogg_writer.h"
#include "base/result.h"
#include "platform/audio/audio_error.h"

struct OpusEncoder;

namespace quorvel::audio {

inline constexpr std::int32_t OPUS_BITRATE = 24000;
inline constexpr std::size_t OPUS_FRAME_SAMPLES = 320;  // per channel: 20 ms at 16 kHz
inline constexpr std::size_t OPUS_MAX_PACKET = 4000;
inline constexpr std::uint64_t OPUS_GRANULE_STEP = 960;  // 20 ms in 48 kHz units
inline constexpr std::uint32_t OGG_STREAM_SERIAL = 0x515A0001;

// The 19-byte OpusHead and the OpusTags packet ("Quorvel" as vendor, no comments).
std::vector<std::uint8_t> opus_head_packet(std::uint8_t channels, std::int32_t sample_rate);
std::vector<std::uint8_t> opus_tags_packet();

// "opus_encode_float: invalid argument": a libopus error's text.
std::string opus_error_text(const char* call, int code);

AudioError ogg_head_error(const std::string& e);
AudioError ogg_tags_error(const std::string& e);

class OpusOggEncoder {
 public:
  // No I/O, cannot fail; channels other than 1 or 2 fail at the first frame.
  // The file is built in memory, or written into `sink` as it grows.
  OpusOggEncoder(std::int32_t sample_rate, std::uint8_t channels);
  OpusOggEncoder(std::int32_t sample_rate, std::uint8_t channels, std::unique_ptr<ByteSink> sink);
  ~OpusOggEncoder();
  OpusOggEncoder(OpusOggEncoder&&) noexcept;
  OpusOggEncoder& operator=(OpusOggEncoder&&) noexcept;

  // Buffers samples and encodes every whole frame; the first error stops it.
  Status<AudioError> push(std::span<const float> samples);
  // Pads and encodes the partial frame (or one silent frame when nothing was
  // encoded), ends the stream and hands out the whole file. Use once.
  Result<std::vector<std::uint8_t>, AudioError> finish();
  // The same for an encoder with its own sink: ends the stream, finishes the
  // sink and answers the file's size in bytes.
  Result<std::uint64_t, AudioError> finish_to_sink();

  std::uint64_t granule() const;  // 48 kHz units encoded so far

 private:
  struct Stream;
  Result<Stream*, AudioError> ensure_stream();
  Status<AudioError> encode_frame(Stream& stream, const float* frame);

  std::int32_t sample_rate_;
  std::uint8_t channels_;
  std::vector<float> partial_;
  std::unique_ptr<ByteSink> sink_;  // until the stream takes it; null: memory
  std::unique_ptr<Stream> stream_;
  std::vector<std::uint8_t> finished_bytes_;  // a memory stream's file after finish
};

}  // namespace quorvel::audio
