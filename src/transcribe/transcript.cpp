/*
 * Writes transcripts, their segments and progress records as JSON, sending each float through
 * float_json so that NaN and infinities become null.
 */
#include "transcribe/transcript.h"

#include <cmath>

namespace quorvel::transcribe {

Json float_json(double value) {
  // JSON has no form for NaN or infinity, so those values are written as null.
  if (!std::isfinite(value)) return nullptr;
  return value;
}

Json to_json(const LocalSegment& segment) {
  Json json = Json::object();
  json["start"] = float_json(segment.start);
  json["end"] = float_json(segment.end);
  json["text"] = segment.text;
  json["speaker"] = segment.speaker;
  return json;
}

Json to_json(const LocalTranscript& transcript) {
  Json segments = Json::array();
  for (const LocalSegment& segment : transcript.segments) segments.push_back(to_json(segment));
  Json json = Json::object();
  json["text"] = transcript.text;
  json["segments"] = std::move(segments);
  json["durationSeconds"] = float_json(transcript.duration_seconds);
  json["engine"] = transcript.engine;
  json["locale"] = transcript.locale;
  json["speakerCount"] = transcript.speaker_count;
  return json;
}

Json to_json(const TranscribeProgress& progress) {
  Json json = Json::object();
  json["stage"] = progress.stage;
  json["fraction"] = float_json(progress.fraction);
  return json;
}

}  // namespace quorvel::transcribe
