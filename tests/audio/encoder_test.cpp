// The Opus/Ogg encoder checked by structure (libopus output differs by CPU),
// the decimator, and encoding from chunk files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "audio/chunk_encoding.h"
#include "audio/chunk_files.h"
#include "audio/decimator.h"
#include "audio/opus_encoder.h"
#include "ogg_reader.h"
#include "support/temp_dir.h"

namespace quorvel::audio {
namespace {
namespace fs = std::filesystem;
using testing_ogg::decode_mono16k;
using testing_ogg::read_ogg;

// Samples amp·sin(2π·freq·i/rate) for i from 0 to n−1.
std::vector<float> tone(std::size_t n, double freq, double rate, float amp) {
  std::vector<float> v(n);
  for (std::size_t i = 0; i < n; ++i)
    v[i] = amp * static_cast<float>(std::sin(2 * std::numbers::pi * freq * i / rate));
  return v;
}

// Energy at `freq` relative to the signal's total energy (single-bin DFT).
double tone_share(const std::vector<float>& x, double freq, double rate) {
  // Correlates with one cosine and one sine at freq. For a pure tone of whole cycles |X|² is
  // A²N²/4 and the total is A²N/2, so the result is 1; energy at other frequencies lowers it.
  double re = 0, im = 0, total = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    re += x[i] * std::cos(2 * std::numbers::pi * freq * i / rate);
    im += x[i] * std::sin(2 * std::numbers::pi * freq * i / rate);
    total += double(x[i]) * x[i];
  }
  return total > 0 ? 2 * (re * re + im * im) / (x.size() * total) : 0;
}

// Encodes at 16 kHz mono. On failure the EXPECTs record it and an empty buffer is returned, so the
// caller parses no pages.
std::vector<std::uint8_t> encode(const std::vector<float>& mono) {
  OpusOggEncoder enc(16000, 1);
  EXPECT_TRUE(enc.push(mono).ok());
  auto bytes = enc.finish();
  EXPECT_TRUE(bytes.ok());
  return bytes.ok() ? std::move(bytes).value() : std::vector<std::uint8_t>{};
}

TEST(OpusOggEncoderTest, GranulesAndEndOfStream) {
  struct Case {
    const char* name;
    std::size_t samples;
    std::vector<std::int64_t> granules;
  } cases[] = {
      {"no samples: one silent packet", 0, {960}},
      {"exactly one frame", 320, {960}},
      {"one sample more: padded second frame", 321, {960, 1920}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 320-sample frame is 20 ms at 16 kHz, and Ogg Opus granules count 48 kHz samples, so one
    // frame adds 960. 321 samples need a second, padded frame, which ends at 1920.
    auto file = read_ogg(encode(std::vector<float>(c.samples, 0.1f)));
    EXPECT_EQ(file.bytes_skipped, 0u);
    ASSERT_EQ(file.pages.size(), 3u);  // head, tags, audio
    ASSERT_EQ(file.packets.size(), 2 + c.granules.size());
    EXPECT_EQ(file.pages[2].packets_ended, static_cast<int>(c.granules.size()));
    // Per Ogg, 0x02 marks the first page of the stream and 0x04 the last; the tags page carries
    // neither flag.
    EXPECT_EQ(file.pages[0].flags, 0x02);
    EXPECT_EQ(file.pages[1].flags, 0x00);
    EXPECT_EQ(file.pages[2].flags, 0x04);
    // Header pages hold no audio, so their granule stays 0.
    EXPECT_EQ(file.pages[0].granule, 0);
    EXPECT_EQ(file.pages[1].granule, 0);
    EXPECT_EQ(file.pages[2].granule, c.granules.back());
    for (std::size_t i = 0; i < file.pages.size(); ++i) {
      // Every page carries the encoder's fixed stream serial, and pages are numbered from 0
      // without gaps.
      EXPECT_EQ(file.pages[i].serial, 0x515A0001u);
      EXPECT_EQ(file.pages[i].sequence, static_cast<long>(i));
    }
  }
}

TEST(OpusOggEncoderTest, HeaderPacketsByteForByte) {
  // Encoding no samples still writes both header packets, which are compared byte for byte below.
  auto file = read_ogg(encode({}));
  ASSERT_GE(file.packets.size(), 2u);
  const std::vector<std::uint8_t> head = {'O', 'p', 'u',  's',  'H', 'e', 'a', 'd', 1, 1,
                                          0,   0,   0x80, 0x3E, 0,   0,   0,   0,   0};
  EXPECT_EQ(file.packets[0].data, head);
  // OpusTags: a vendor string after its little-endian length of 7, then a zero count of user
  // comments.
  const std::vector<std::uint8_t> tags = {'O', 'p', 'u', 's', 'T', 'a', 'g', 's', 7, 0, 0, 0,
                                          'Q', 'u', 'o', 'r', 'v', 'e', 'l', 0,   0, 0, 0};
  EXPECT_EQ(file.packets[1].data, tags);
  // Building the tags packet on its own must give the same 23 bytes that the stream carries.
  EXPECT_EQ(opus_tags_packet().size(), 23u);
}

TEST(OpusOggEncoderTest, LongStreamPagesAtFullSegmentTablesAndDecodesToTheTone) {
  // 20 s of a 440 Hz tone, pushed in uneven pieces.
  const auto input = tone(16000 * 20, 440, 16000, 0.5f);
  OpusOggEncoder enc(16000, 1);
  // 777 is not a multiple of 320, so frames straddle push calls and the encoder must carry the
  // remainder from one call to the next.
  for (std::size_t pos = 0; pos < input.size();) {
    const std::size_t n = std::min<std::size_t>(777, input.size() - pos);
    ASSERT_TRUE(enc.push(std::span(input).subspan(pos, n)).ok());
    pos += n;
  }
  auto bytes = enc.finish();
  ASSERT_TRUE(bytes.ok());
  auto file = read_ogg(*bytes);
  EXPECT_EQ(file.bytes_skipped, 0u);
  ASSERT_GT(file.pages.size(), 4u);
  int packets_ended = 0;
  // Pages 0 and 1 are the headers, so audio pages start at index 2.
  for (std::size_t i = 2; i < file.pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(file.pages[i].sequence, static_cast<long>(i));
    if (i + 1 < file.pages.size()) {
      EXPECT_EQ(file.pages[i].segments, 255);  // only the last page ends early
    }
    packets_ended += file.pages[i].packets_ended;
    EXPECT_EQ(file.pages[i].granule, 960 * packets_ended);  // the last packet ending on the page
    EXPECT_EQ(file.pages[i].flags & 0x04, i + 1 == file.pages.size() ? 0x04 : 0);
  }
  // 20 s × 16000 = 320000 samples, exactly 1000 frames, so no padded frame is added.
  const std::size_t frames = input.size() / 320;
  ASSERT_EQ(file.packets.size(), 2 + frames);
  EXPECT_TRUE(file.packets.back().eos);

  auto pcm = decode_mono16k(file);
  // The decoded length must equal the input's, so nothing is lost or added from end to end.
  ASSERT_EQ(pcm.size(), input.size());
  // The first and last 16000 samples (one second at each end) are left out of both checks.
  std::vector<float> middle(pcm.begin() + 16000, pcm.end() - 16000);
  EXPECT_GT(tone_share(middle, 440, 16000), 0.8);
  double energy_in = 0, energy_out = 0;
  for (std::size_t i = 16000; i < input.size() - 16000; ++i) {
    energy_in += double(input[i]) * input[i];
    energy_out += double(pcm[i]) * pcm[i];
  }
  // Output energy within 25% of input energy: the tone keeps its level through the codec.
  EXPECT_NEAR(energy_out / energy_in, 1.0, 0.25);
}

TEST(OpusOggEncoderTest, BadChannelCountIsReported) {
  // Three channels are accepted at construction; the error only comes out at finish.
  OpusOggEncoder enc(16000, 3);
  auto r = enc.finish();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().display(), "Recording error: unsupported channel count for Opus: 3");
}

TEST(OggWriterTest, LargePacketsContinueOnTheNextPage) {
  auto sink = std::make_unique<MemorySink>();
  MemorySink* memory = sink.get();
  OggPacketWriter w(OGG_STREAM_SERIAL, std::move(sink));
  // 300-byte packets take two lacing values each (255 + 45): the 128th packet
  // straddles the first page boundary.
  std::vector<std::vector<std::uint8_t>> sent;
  // Granule 960·(k+1): each packet stands for one more 20 ms frame.
  for (int k = 0; k < 200; ++k) {
    sent.emplace_back(300, static_cast<std::uint8_t>(k));
    auto ending = k == 199 ? OggPacketWriter::Ending::EndOfStream : OggPacketWriter::Ending::Normal;
    ASSERT_TRUE(w.write_packet(sent.back(), 960u * (k + 1), ending).ok());
  }
  auto file = read_ogg(memory->take());
  // 127 packets take 254 lacing values. The 128th's first value fills slot 255, and its other 45
  // bytes open page 1, which therefore has the continued flag 0x01. 200 packets need 400 values,
  // so page 1 holds the remaining 145.
  ASSERT_EQ(file.pages.size(), 2u);
  EXPECT_EQ(file.pages[0].segments, 255);
  EXPECT_EQ(file.pages[0].packets_ended, 127);
  // Only 127 packets end on page 0, so its granule is that of the 127th.
  EXPECT_EQ(file.pages[0].granule, 960 * 127);
  EXPECT_EQ(file.pages[1].flags, 0x01 | 0x04);  // continued, end of stream
  EXPECT_EQ(file.pages[1].granule, 960 * 200);
  ASSERT_EQ(file.packets.size(), sent.size());
  // Reassembly across the page boundary must give back each packet unchanged.
  for (std::size_t k = 0; k < sent.size(); ++k) EXPECT_EQ(file.packets[k].data, sent[k]);
}

TEST(OggWriterTest, FailingSinkStopsTheEncoder) {
  struct FailingSink : ByteSink {
    Status<std::string> write(std::span<const std::uint8_t>) override {
      return Err(std::string("disk full"));
    }
  };
  OggPacketWriter w(1, std::make_unique<FailingSink>());
  const std::uint8_t p[] = {1, 2, 3};
  // With EndOfPage the sink's error comes back from this call itself, with its text unchanged.
  EXPECT_EQ(w.write_packet(p, 0, OggPacketWriter::Ending::EndOfPage).error(), "disk full");
}

// A full disk while the file grows or when it is synced: the error is the
// system's text alone, as stop reports it ("Recording error: {io text}").
TEST(OpusOggEncoderTest, AFullDiskReportsTheSystemsText) {
  constexpr const char* kFull = "No space left on device (os error 28)";
  struct FullSink : ByteSink {
    std::size_t room;  // bytes accepted before the disk is full
    bool finish_fails;
    FullSink(std::size_t r, bool f) : room(r), finish_fails(f) {}
    Status<std::string> write(std::span<const std::uint8_t> bytes) override {
      // A write larger than the room left fails whole; smaller writes use up the room.
      if (bytes.size() > room) return Err(std::string(kFull));
      room -= bytes.size();
      return {};
    }
    Status<std::string> finish() override {
      if (finish_fails) return Err(std::string(kFull));
      return {};
    }
  };
  // 200 bytes cannot hold a full audio page, since 255 segments alone make its header 27 + 255 =
  // 282 bytes. With SIZE_MAX writes never run out, so only the final finish fails.
  struct Case {
    const char* name;
    std::size_t room;
    bool finish_fails;
  } cases[] = {
      {"audio page refused", 200, false},
      {"sync at the end refused", SIZE_MAX, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpusOggEncoder enc(16000, 1, std::make_unique<FullSink>(c.room, c.finish_fails));
    // Twenty seconds fill many pages, so the full sink may already refuse during push;
    // finish_to_sink runs only when push succeeded.
    auto pushed = enc.push(tone(16000 * 20, 440, 16000, 0.3f));
    // Starts as a success, so that when push fails the error checked is push's alone.
    Result<std::uint64_t, AudioError> finished = std::uint64_t{0};
    if (pushed.ok()) finished = enc.finish_to_sink();
    ASSERT_FALSE(pushed.ok() && finished.ok());
    const AudioError& error = pushed.ok() ? finished.error() : pushed.error();
    // The reported text is the prefix followed directly by the sink's string.
    EXPECT_EQ(error.display(), std::string("Recording error: ") + kFull);
  }
}

TEST(DecimatorTest, GroupsOfSixAcrossCalls) {
  struct Case {
    const char* name;
    std::vector<std::vector<float>> pieces;
    std::vector<float> expected;
    std::size_t carry_left;
  } cases[] = {
      {"one group", {{1.0f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f}}, {0.5f}, 0},
      {"five then one", {{3, 3, 3, 3, 3}, {3}}, {3.0f}, 0},
      {"carry over three pieces", {{1, 1}, {1, 1, 1}, {1, 2, 2, 2, 2, 2, 2, 9}}, {1.0f, 2.0f}, 1},
      {"tail of four stays in the carry", {{0, 0, 0, 0, 0, 0, 1, 1, 1, 1}}, {0.0f}, 4},
  };
  // Six floats are three 48 kHz stereo frames and become one 16 kHz mono sample. Leftover floats
  // wait in the carry for the next call. In the three-piece case 2 + 3 + 8 = 13 floats give one
  // group of 1s and one of 2s, and the 9 is left over.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DecimatorCarry carry;
    std::vector<float> out;
    // In "one group" the frame means are 1, 0.5 and 0, which average to 0.5.
    for (const auto& piece : c.pieces) decimate_48k_stereo_to_16k_mono(carry, piece, out);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(carry.size, c.carry_left);
  }
  // The mean (L+R)·0.5 of each frame, then the mean of the three frames. The expected value
  // repeats that float order, so the comparison can be exact.
  EXPECT_EQ(decimate_group(std::array<float, 6>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}.data()),
            (((0.1f + 0.2f) * 0.5f + (0.3f + 0.4f) * 0.5f) + (0.5f + 0.6f) * 0.5f) / 3.0f);
}

class ChunkEncodingTest : public ::testing::Test {
 protected:
  // Writes samples as chunk n of session "s" in the temp folder and fails the test if the write
  // fails.
  fs::path write_chunk(int n, const std::vector<float>& samples) {
    auto p = dir / chunk_file_name("s", n);
    EXPECT_TRUE(write_chunk_file(p, samples).ok());
    return p;
  }
  quorvel::testing::TempDir dir;
};

TEST_F(ChunkEncodingTest, TruncatedChunkUsesWholeSamplesOnly) {
  auto p = dir / "chunk_s_1.bin";
  std::ofstream(p, std::ios::binary).write("\0\0\0\0\0\0\0\0\0\0", 10);  // two floats and two stray bytes
  auto q = write_chunk(2, {0, 0, 0, 0});
  OpusOggEncoder enc(16000, 1);
  // No tail is given. The 2 samples from the truncated file and the 4 from the whole one reach the
  // decimator as one stream.
  auto stats = encode_chunk_files({p, q}, {}, enc);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->mono_samples, 1u);  // 2 + 4 samples make one group
}

TEST_F(ChunkEncodingTest, UnreadableChunkIsSkippedAndTheOthersJoin) {
  auto a = write_chunk(1, {1, 1, 1});
  // Never written, so this chunk cannot be read.
  auto missing = dir / "chunk_s_2.bin";
  auto c = write_chunk(3, {1, 1, 1, 1, 1, 1, 1});
  OpusOggEncoder enc(16000, 1);
  const float tail[] = {1, 1, 1, 1, 1};
  // The tail joins after the files in the same stream, so a group can span a file and the tail.
  auto stats = encode_chunk_files({a, missing, c}, tail, enc);
  ASSERT_TRUE(stats.ok());
  EXPECT_EQ(stats->unreadable, 1u);
  EXPECT_EQ(stats->mono_samples, 2u);  // 3 + 7 + 5 = 15 samples: two groups, three left over
  auto file = read_ogg(*enc.finish());
  // Head, tags and one audio packet: two mono samples fit in a single padded frame.
  EXPECT_EQ(file.packets.size(), 3u);
}

}  // namespace
}  // namespace quorvel::audio
