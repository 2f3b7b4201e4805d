// The records of a private transcription: the transcript (LocalTranscript made
// of LocalSegments) and the progress message of a run (TranscribeProgress),
// with their JSON forms. Members are written in a fixed order; a float that is
// not finite is written as null. Plain values; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace quorvel::transcribe {

// One timed piece of a transcript; times in seconds from the start.
struct LocalSegment {
  double start = 0.0;
  double end = 0.0;
  std::string text;
  std::string speaker;  // the speaker's label
};

struct LocalTranscript {
  std::string text;  // the whole transcript as one text
  std::vector<LocalSegment> segments;
  double duration_seconds = 0.0;
  std::string engine;  // which on-device engine produced it
  std::string locale;
  std::uint32_t speaker_count = 0;
};

// The stage words in the order a run passes through them.
inline constexpr const char* kStageDecoding = "decoding";
inline constexpr const char* kStagePreparing = "preparing";
inline constexpr const char* kStageTranscribing = "transcribing";
inline constexpr const char* kStageSpeakers = "speakers";

struct TranscribeProgress {
  std::string stage;      // one of the stage words
  double fraction = 0.0;  // progress within the stage, 0 to 1
};

// A float as JSON: the number (shortest round-trip form, 1.0 keeps ".0"), or
// null when it is NaN or infinite.
Json float_json(double value);

// {"start", "end", "text", "speaker"}
Json to_json(const LocalSegment& segment);
// {"text", "segments", "durationSeconds", "engine", "locale", "speakerCount"}
Json to_json(const LocalTranscript& transcript);
// {"stage", "fraction"}
Json to_json(const TranscribeProgress& progress);

}  // namespace quorvel::transcribe
