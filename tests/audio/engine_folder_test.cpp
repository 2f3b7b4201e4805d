// The recordings folder taken away under the engine: made anew at every start
// and before every chunk or session write; when it cannot be made, start
// refuses with a clear error and a running recording warns once and keeps its
// audio in memory until a write works again or it stops.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

#include "audio/durable_file.h"
#include "engine_fixture.h"
#include "ogg_reader.h"

namespace quorvel::audio::testing_engine {
namespace {
namespace fs = std::filesystem;

double seconds_in(const std::string& path) {
  auto bytes = read_whole_file(path);
  EXPECT_TRUE(bytes.ok());
  std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
  return static_cast<double>(testing_ogg::decode_mono16k(testing_ogg::read_ogg(data)).size()) / 16000;
}

TEST_F(EngineTest, ADeletedFolderIsMadeAnewAndTheRecordingKept) {
  struct Case {
    const char* name;
    bool delete_before_start;
    double delete_at;      // seconds into the recording; < 0: not during it
    double saved_seconds;  // what the file holds (chunks deleted with the folder are gone)
  } cases[] = {
      {"deleted between recordings", true, -1, 25},
      {"deleted while recording, after the first chunk", false, 12, 15},
      {"deleted while recording, before the first chunk", false, 5, 25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    if (c.delete_before_start) fs::remove_all(folder());
    start({AudioSource::Microphone}, 1, "p1");
    EXPECT_TRUE(fs::exists(folder() / fmt::format("session_{}.json", *engine().snapshot().session_id)));
    if (c.delete_at >= 0) {
      run(std::chrono::milliseconds(static_cast<int>(c.delete_at * 1000)), 2);
      fs::remove_all(folder());
      run(std::chrono::milliseconds(static_cast<int>((25 - c.delete_at) * 1000)), 2);
    } else {
      run(std::chrono::seconds(25), 2);
    }
    EXPECT_FALSE(files("chunk_").empty());  // recovery data exists again
    EXPECT_EQ(files("session_").size(), 1u);
    auto result = engine().stop();
    ASSERT_TRUE(result.ok()) << result.error().display();
    EXPECT_NEAR(seconds_in(result->data), c.saved_seconds, 0.05);
    EXPECT_EQ(warnings.pushed(), 0u);
  }
}

TEST_F(EngineTest, AFolderThatCannotBeMadeRefusesStartAndKeepsARunningRecordingInMemory) {
  // A file stands where the folder's parent should be: nothing can be made there.
  storage = dir.path() / "blocked" / "recordings";
  std::ofstream(dir.path() / "blocked") << "x";
  make();
  auto refused = engine().start({AudioSource::Microphone}, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().display(),
            fmt::format("Recording error: the recordings folder {} cannot be created: "
                        "Not a directory (os error 20)",
                        folder().string()));
  EXPECT_EQ(engine().status(), RecordingStatus::Idle);

  // While recording: the folder goes and cannot be made for a while.
  fs::remove(dir.path() / "blocked");
  start({AudioSource::Microphone}, 1, "p1");
  run(std::chrono::seconds(5), 2);
  fs::remove_all(dir.path() / "blocked");
  std::ofstream(dir.path() / "blocked") << "x";
  run(std::chrono::seconds(25), 2);  // two chunk writes fail: one warning
  ASSERT_EQ(warnings.pushed(), 1u);
  EXPECT_EQ(
      warnings.take_oldest(),
      "Recording could not be saved to disk (Not a directory (os error 20)); the audio is kept in memory "
      "until saving works again.");
  EXPECT_FALSE(engine().save_recovery_chunk().ok());
  fs::remove(dir.path() / "blocked");  // the disk is back
  run(std::chrono::seconds(10), 2);
  EXPECT_EQ(files("chunk_").size(), 1u);  // all 40 s kept in memory went out in one chunk
  auto result = engine().stop();
  ASSERT_TRUE(result.ok()) << result.error().display();
  EXPECT_NEAR(seconds_in(result->data), 40.0, 0.05);
  EXPECT_EQ(warnings.pushed(), 1u);
}

// The application's engine: nothing (not even its folder) exists before the
// first use; every use after it gets the same engine.
TEST(DeferredEngine, MakesTheEngineAtItsFirstUseOnly) {
  quorvel::testing::TempDir dir;
  EngineDeps deps;
  deps.storage_dir = dir.path() / "recordings";
  deps.backend = std::make_shared<SyntheticAudioBackend>(std::make_shared<ManualClock>(), two_tone_script());
  DeferredEngine deferred(std::move(deps));
  EXPECT_FALSE(fs::exists(dir.path() / "recordings"));

  const std::shared_ptr<EngineHandle> first = deferred.handle();
  EXPECT_TRUE(fs::is_directory(dir.path() / "recordings"));
  EXPECT_EQ(first->engine().storage_dir(), dir.path() / "recordings");
  EXPECT_EQ(deferred.handle(), first);
}

}  // namespace
}  // namespace quorvel::audio::testing_engine
