// The engine's pure rules: active time, progress, the chunk writer's order,
// the choice of a recoverable session and the start-up sweep.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "audio/chunk_files.h"
#include "audio/durable_file.h"
#include "audio/engine_handle.h"
#include "audio/manual_clock.h"
#include "audio/ogg_writer.h"
#include "audio/session_file.h"
#include "support/temp_dir.h"

namespace quorvel::audio {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The elapsed time counts only running time: the span since the start, minus every earlier pause
// and minus the pause that is still going on.
TEST(EngineStateTest, ElapsedExcludesPauses) {
  // The clock reading is set five hours in, so subtracting 100 s from it cannot fall below the
  // clock's zero point.
  const MonoTime now{std::chrono::hours(5)};
  EngineState st;
  EXPECT_EQ(elapsed_seconds(st, now), 0u);
  st.started_at = now - 100s;
  st.paused_total = 30s;
  st.status = RecordingStatus::Paused;
  st.paused_at = now - 10s;
  // The 100 s since the start, minus the 30 s of earlier pauses, minus the 10 s of the current
  // pause, leaves 60.
  EXPECT_EQ(elapsed_seconds(st, now), 60u);
  st.paused_total = 200s;
  // When the pauses add up to more than the whole span, the result is 0 rather than an unsigned
  // value that has wrapped around.
  EXPECT_EQ(elapsed_seconds(st, now), 0u);
}

// The estimated size is seconds × 375 / 128 KB, rounded down, so 3600 s gives 10546. The warning
// starts 300 s before 14400 s. With one second left it still reads "about 1 min".
TEST(EngineStateTest, ProgressThresholdsAndEstimate) {
  struct Case {
    std::uint32_t seconds;
    std::optional<std::string> warning;
    std::uint32_t size_kb;
  } cases[] = {
      {3600, std::nullopt, 10546},
      {14099, std::nullopt, 14099u * 375 / 128},
      {14100, "Recording will stop in about 5 min", 14100u * 375 / 128},
      {14399, "Recording will stop in about 1 min", 14399u * 375 / 128},
      {14400, "Maximum recording duration reached", 14400u * 375 / 128},
  };
  // A shared reading of the clock, set late enough that subtracting 14400 s from it stays valid.
  const MonoTime now{std::chrono::hours(10)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EngineState st;
    st.status = RecordingStatus::Recording;
    st.started_at = now - std::chrono::seconds(c.seconds);
    // The last auto-save was 7 s before now on the monotonic clock.
    st.last_auto_save = now - 7s;
    // The third argument is the wall-clock time in seconds. The auto-save moment is carried over
    // to that clock: 1000 − 7 = 993.
    auto p = progress_of(st, now, 1000);
    EXPECT_EQ(p.duration, c.seconds);
    EXPECT_EQ(p.duration_warning, c.warning);
    EXPECT_EQ(p.estimated_size_kb, c.size_kb);
    EXPECT_EQ(p.last_auto_save_time, 993);
  }
  // A default state has never auto-saved, so no save time is reported.
  EXPECT_EQ(progress_of(EngineState{}, now, 5).last_auto_save_time, std::nullopt);
}

// Two writes made at the same clock reading must still list in the order they were written. A
// write that fails must leave its samples pending for the next try.
TEST(ChunkWriterTest, NamesRiseWithinOneMillisecondAndFailuresPutSamplesBack) {
  testing::TempDir dir;
  ManualClock clock;
  ChunkWriter writer;
  PendingSamples pending;
  pending.samples = {1, 2};
  auto a = writer.write_pending(pending, dir.path(), "s", clock);
  pending.samples = {3, 4};
  // The clock is never advanced, so this write happens in the same millisecond as the first one.
  auto b = writer.write_pending(pending, dir.path(), "s", clock);  // same millisecond
  ASSERT_TRUE(a.ok() && b.ok());
  auto listed = *list_session_chunks(dir.path(), "s");
  ASSERT_EQ(listed.size(), 2u);
  // The listing order matches the write order, even though both names were made at one instant.
  EXPECT_EQ(listed[0], a->path);
  EXPECT_EQ(listed[1], b->path);
  // A successful write empties the pending buffer, so writing again writes zero samples.
  EXPECT_EQ(writer.write_pending(pending, dir.path(), "s", clock)->samples, 0u);  // nothing pending

  pending.samples = {5, 6};
  // A regular file placed where a parent folder is needed makes creating that folder fail.
  std::ofstream(dir / "a-file") << "x";  // a folder that cannot be made below a file
  auto failed = writer.write_pending(pending, dir.path() / "a-file" / "recordings", "s", clock);
  EXPECT_FALSE(failed.ok());
  // After the failure the samples are back in the buffer, unchanged and in their original order.
  EXPECT_EQ(pending.samples, (std::vector<float>{5, 6}));
}

// Builds a recordings folder of sessions and asks a real engine which session it would offer to
// recover.
class RecoveryFolderTest : public ::testing::Test {
 protected:
  // Writes one session's JSON file, plus the given number of chunk files, each holding two
  // samples.
  void session(const std::string& id, const char* project_json, std::int64_t saved_at, int chunks) {
    std::ofstream(dir / ("session_" + id + ".json")) << fmt::format(
        R"({{"duration":7,"projectId":{},"savedAt":{},"sessionId":"{}"}})", project_json, saved_at, id);
    for (int i = 0; i < chunks; ++i) {
      const float s[] = {0.1f, 0.1f};
      ASSERT_TRUE(write_chunk_file(dir / chunk_file_name(id, i), s).ok());
    }
  }
  std::optional<RecoveryInfo> info(std::optional<std::string> filter) {
    ManualClock clock;
    EngineDeps deps;
    // Only the storage folder and a warnings sink are filled in for the engine.
    deps.storage_dir = dir.path();
    // The warnings object is declared before the engine, so it outlives the engine that points to
    // it.
    AudioWarnings warnings;
    deps.warnings = &warnings;
    AudioEngine engine(std::move(deps));
    return engine.recovery_info(filter);
  }
  testing::TempDir dir;
};

// Sessions without a project match any project filter. Among the matches, the session with the
// highest savedAt that has chunks is chosen.
TEST_F(RecoveryFolderTest, NewestMatchingSessionWithChunks) {
  session("old", "null", 100, 1);
  session("new", "null", 200, 2);
  session("empty", "null", 300, 0);  // no chunks: never offered
  session("other", R"("p2")", 400, 1);
  // With no filter, "other" wins on its savedAt of 400.
  auto any = info(std::nullopt);
  ASSERT_TRUE(any);
  EXPECT_EQ(any->id, "other");
  // With "p1", "other" is excluded by its project "p2", and "empty" has no chunks, so "new" is
  // chosen.
  auto p1 = info(std::string("p1"));
  ASSERT_TRUE(p1);
  // The 7, 200 and 2 are the file's duration, its savedAt and its two chunks.
  EXPECT_EQ(*p1, (RecoveryInfo{"new", std::nullopt, 7, 200, 2}));
}

// An empty folder offers nothing to recover.
TEST_F(RecoveryFolderTest, NothingToRecoverIsNull) { EXPECT_FALSE(info(std::nullopt)); }

// The sweep is inclusive at the limit: a session or orphan chunk exactly 604800 s old is removed,
// and one a second younger stays.
TEST_F(RecoveryFolderTest, StaleSweepByAge) {
  // A fixed "now" makes every age in this test exact.
  const std::int64_t now = 2'000'000'000;
  session("week", "null", now - 604800, 2);
  session("fresh", "null", now - 604799, 1);
  // A savedAt of INT64_MIN is swept instead of overflowing when its age is computed.
  session("ancient", "null", INT64_MIN, 1);
  // A session file with no savedAt is swept too.
  std::ofstream(dir / "session_nodate.json") << R"({"sessionId":"nodate"})";
  // A finished recording is never touched by the sweep.
  std::ofstream(dir / "recording_1.ogg") << "x";
  // Orphaned chunks, aged by modification time.
  auto orphan = [&](const std::string& name, std::int64_t age) {
    std::ofstream(dir / name) << "x";
    // The age is set through the file's modification time, converted from system time to the file
    // clock.
    fs::last_write_time(dir / name, std::chrono::file_clock::from_sys(
                                        std::chrono::sys_seconds(std::chrono::seconds(now - age))));
  };
  orphan("chunk_gone_1.bin", 604800);
  orphan("chunk_young_1.bin", 604799);
  orphan(".recording_x.ogg.partial", 604800);  // left by a stop that died
  // An unfinished output is removed even at age 0.
  orphan(".recovered_y.ogg.partial", 0);       // left by a recovery that died just now
  cleanup_stale_recovery_in(dir.path(), STALE_RECOVERY_MAX_AGE_SECS, now);
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename());
  // Of the four sessions, only "fresh" and its chunk remain. The chunks of the swept sessions go
  // with them.
  EXPECT_EQ(left, (std::set<std::string>{"session_fresh.json", chunk_file_name("fresh", 0), "recording_1.ogg",
                                         "chunk_young_1.bin"}));
}

// An unfinished output goes at once, unless a live operation still writes it;
// the session it was made from stays recoverable.
TEST_F(RecoveryFolderTest, UnfinishedOutputsGoAtOnceUnlessOwned) {
  const std::int64_t now = 2'000'000'000;
  session("s1", "null", now, 2);
  // Size makes no difference: a 4 KB partial output with no owner is removed.
  std::ofstream(dir / ".recording_dead.ogg.partial") << std::string(4096, 'x');
  std::ofstream(dir / ".recovered_dead.ogg.partial") << "x";
  // The live sink holds its partial file open, and the sweep leaves that file in place.
  auto live = FileSink::create(dir / ".recording_live.ogg.partial");
  ASSERT_TRUE(live.ok());
  std::ofstream(dir / "other.ogg.partial") << "x";  // not ours: left alone
  cleanup_stale_recovery_in(dir.path(), STALE_RECOVERY_MAX_AGE_SECS, now);
  std::set<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename());
  // The session with the same savedAt as "now" keeps both its file and its chunks.
  EXPECT_EQ(left,
            (std::set<std::string>{"session_s1.json", chunk_file_name("s1", 0), chunk_file_name("s1", 1),
                                   ".recording_live.ogg.partial", "other.ogg.partial"}));
  live->reset();  // the live writer gives up: its file goes with it
  EXPECT_FALSE(fs::exists(dir / ".recording_live.ogg.partial"));
}

}  // namespace
}  // namespace quorvel::audio
