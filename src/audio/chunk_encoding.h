// Encoding a recording from its chunk files: each chunk is read whole, one at
// a time, decimated to 16 kHz mono and pushed into the encoder, then the
// in-memory tail. Used by stop (chunks plus tail) and recovery (chunks only).
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include "audio/opus_encoder.h"
#include "base/result.h"
#include "platform/audio/audio_error.h"

namespace quorvel::audio {

struct ChunkEncodeStats {
  std::size_t mono_samples = 0;  // samples pushed into the encoder
  std::size_t unreadable = 0;    // chunk files that could not be read (logged, skipped)
};

// An unreadable chunk is logged and counted, never an error; an encoder error
// ends the call. Up to 5 trailing samples stay in the carry and are not encoded.
Result<ChunkEncodeStats, AudioError> encode_chunk_files(const std::vector<std::filesystem::path>& chunks,
                                                        std::span<const float> tail, OpusOggEncoder& encoder);

}  // namespace quorvel::audio
