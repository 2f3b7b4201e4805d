// The speaker-model download against the backend stand-in's file route over
// loopback, with the product's libcurl client: generated models at their real
// sizes, byte-range resume after a cut connection, server errors, cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fakes.h"
#include "support/backend_standin.h"
#include "support/fake_crash_reporter.h"
#include "support/temp_dir.h"
#include "transcribe/model_client.h"
#include "transcribe/model_download.h"

namespace quorvel::transcribe {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::BackendStandin;
using quorvel::testing::FakeCrashReporter;
using quorvel::testing::FakeDisk;
using quorvel::testing::generated_sha256;
using quorvel::testing::RecordingChannel;
using quorvel::testing::TempDir;
using quorvel::testing::write_generated;

// Cancels the run at the first progress message of `model_id` (the one sent
// when its partial file is opened), as a page would from another thread.
class CancellingChannel final : public ChannelSender {
 public:
  CancellingChannel(PrivateModeFlags& flags, std::string model_id)
      : flags_(flags), model_id_(std::move(model_id)) {}
  // Every progress message for the named model sets the cancel flag. Messages for earlier models
  // pass untouched. Returning success means the run notices the cancel only through the flags.
  Status<> send(const Json& message) override {
    if (message["modelId"] == model_id_) flags_.cancel_model_download();
    return {};
  }

 private:
  PrivateModeFlags& flags_;
  std::string model_id_;
};

class ModelDownloadStandin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = BackendStandin::start();
    ASSERT_TRUE(started.ok()) << started.error();
    standin_ = std::move(started).value().release();
  }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(standin_, nullptr);
    standin_->reset();
    // Seeds start at 11 and rise by one per model. The second test relies on model 0 using seed 11
    // when it restores that digest.
    std::uint32_t seed = 11;
    for (const SpeakerModel& model : SPEAKER_MODELS) {
      write_generated(standin_->files_dir() / model.file, seed, model.size);
      SpeakerModel served = model;
      // Only the URL and digest are replaced, so the client fetches over loopback and verifies
      // generated content while file names and real sizes stay as in the catalogue.
      served.url = standin_->url() + "/__files/" + model.file;
      served.sha256 = generated_sha256(seed, model.size);
      catalogue.push_back(served);
      ++seed;
    }
  }

  // Builds the deps from the fixture's members on every call, so a test's edits to `catalogue`
  // apply to the next run.
  Status<PrivateModeError> run(std::shared_ptr<ChannelSender> channel) {
    ModelDownloadDeps deps{catalogue,
                           dir,
                           model_download_client,
                           disk,
                           flags,
                           crash,
                           [] { return std::chrono::steady_clock::now(); }};
    return run_model_download(deps, std::move(channel));
  }

  // The Range header of every logged request to the file route, "" for none.
  std::vector<std::string> ranges() {
    std::vector<std::string> out;
    for (const Json& entry : standin_->log()) {
      // `rfind(prefix, 0) == 0` is a starts-with test. Header names are lowercased because the
      // logged case may differ from "Range".
      if (entry["target"].get<std::string>().rfind("/__files/", 0) != 0) continue;
      std::string range;
      for (const Json& header : entry["headers"]) {
        std::string name = header[0];
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "range") range = header[1];
      }
      out.push_back(range);
    }
    return out;
  }

  bool installed(std::size_t i) {
    auto digest = sha256_file_hex(model_path(dir, catalogue[i]));
    return digest.ok() && *digest == catalogue[i].sha256;
  }

  static BackendStandin* standin_;
  TempDir tmp;
  fs::path dir = tmp / "private-mode" / "models";
  std::vector<SpeakerModel> catalogue;
  FakeDisk disk;
  PrivateModeFlags flags;
  FakeCrashReporter crash;
};
BackendStandin* ModelDownloadStandin::standin_ = nullptr;

TEST_F(ModelDownloadStandin, CutConnectionThenResumeAtRealSizes) {
  // The connection for the second model drops after 10,000,000 bytes. The first run fails with
  // "download", model 0 is installed, and exactly those bytes stay in the partial file.
  standin_->fault({{"path", "/__files/" + catalogue[1].file}, {"dropAfterBytes", 10000000}});
  auto channel = std::make_shared<RecordingChannel>();
  auto first = run(channel);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().code(), "download");
  EXPECT_TRUE(installed(0));
  fs::path partial = partial_model_path(dir, catalogue[1]);
  ASSERT_TRUE(fs::exists(partial));
  const std::uint64_t kept = fs::file_size(partial);
  EXPECT_EQ(kept, 10000000u);

  channel = std::make_shared<RecordingChannel>();
  ASSERT_TRUE(run(channel).ok());
  // The first run makes two requests without Range. The second run skips installed model 0 and
  // asks only for the rest of model 1 from the kept size.
  EXPECT_EQ(ranges(), (std::vector<std::string>{"", "", "bytes=" + std::to_string(kept) + "-"}));
  EXPECT_TRUE(installed(0));
  EXPECT_TRUE(installed(1));
  EXPECT_FALSE(fs::exists(partial));
  auto messages = channel->messages();
  ASSERT_GE(messages.size(), 3u);
  // `received` counts across the whole catalogue, 5992913 + 40257283 = 46250196. Model 0 counts as
  // already received, and the second message reports 5992913 + 10000000, the resume point.
  EXPECT_EQ(messages.front().dump(),
            R"({"modelId":"pyannote-segmentation-3.0","received":5992913,"total":46250196})");
  EXPECT_EQ(messages[1].dump(), R"({"modelId":"nemo-titanet-small","received":)" +
                                    std::to_string(5992913 + kept) + R"(,"total":46250196})");
  EXPECT_EQ(messages.back().dump(),
            R"({"modelId":"nemo-titanet-small","received":46250196,"total":46250196})");
  // Progress never goes backwards within a run.
  for (std::size_t i = 1; i < messages.size(); ++i) {
    EXPECT_GE(messages[i]["received"].get<std::uint64_t>(), messages[i - 1]["received"].get<std::uint64_t>());
  }
}

TEST_F(ModelDownloadStandin, ServerErrorWrongDigestAndCancel) {
  // A 503 on model 0 fails the run before any partial file is left behind.
  standin_->fault({{"path", "/__files/" + catalogue[0].file}, {"status", 503}});
  auto refused = run(nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "Download failed: server answered 503 Service Unavailable");
  EXPECT_FALSE(fs::exists(partial_model_path(dir, catalogue[0])));

  // With a digest the generated content does not have, the run fails with "hash_mismatch" and
  // neither the partial nor the final file remains.
  catalogue[0].sha256 = std::string(64, '0');
  auto mismatch = run(nullptr);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().code(), "hash_mismatch");
  EXPECT_FALSE(fs::exists(partial_model_path(dir, catalogue[0])));
  EXPECT_FALSE(fs::exists(model_path(dir, catalogue[0])));

  // Restores model 0's digest from its seed 11, as set in `SetUp`.
  catalogue[0].sha256 = generated_sha256(11, catalogue[0].size);
  // The cancel fires on model 1's first message, after model 0 has installed. The partial file is
  // kept short of full size, and the download flag is cleared.
  auto cancelled = run(std::make_shared<CancellingChannel>(flags, catalogue[1].id));
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().code(), "cancelled");
  EXPECT_TRUE(installed(0));
  fs::path partial = partial_model_path(dir, catalogue[1]);
  ASSERT_TRUE(fs::exists(partial));
  EXPECT_LT(fs::file_size(partial), catalogue[1].size);
  EXPECT_FALSE(flags.model_download_active.load());

  ASSERT_TRUE(run(nullptr).ok());
  EXPECT_TRUE(installed(0));
  EXPECT_TRUE(installed(1));
  // Each failed run leaves one breadcrumb, in run order, and the successful last run adds none.
  EXPECT_EQ(quorvel::testing::breadcrumb_texts(crash),
            (std::vector<std::string>{"private-mode|model download failed: download",
                                      "private-mode|model download failed: hash_mismatch",
                                      "private-mode|model download failed: cancelled"}));
}

}  // namespace
}  // namespace quorvel::transcribe
