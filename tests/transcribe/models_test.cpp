/*
 * Tests the speaker-model catalogue and its files on disk. It covers the built-in entries, the
 * digest string form, where folders and model paths go, and file hashing across block boundaries.
 * It also covers status rows built from whatever sits in the folder, deletion and the bytes it
 * reports, and a deletion that halts on a file that cannot be removed. `ModelFiles` supplies a
 * two-entry catalogue of 3000 and 5000 bytes in a temporary folder, and each table case wipes and
 * recreates that folder before arranging it. `ImmutableFile` uses a Linux inode flag to make one
 * removal fail.
 */
#include "transcribe/models.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fakes.h"
#include "support/temp_dir.h"
#include "transcribe/private_mode_status.h"

namespace quorvel::transcribe {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::generated_sha256;
using quorvel::testing::TempDir;
using quorvel::testing::write_generated;

// The two sizes sum to 46250196, the total that the download progress tests expect.
TEST(SpeakerModels, BuiltInCatalogue) {
  ASSERT_EQ(SPEAKER_MODELS.size(), 2u);
  EXPECT_EQ(SPEAKER_MODELS[0].id, "pyannote-segmentation-3.0");
  EXPECT_EQ(SPEAKER_MODELS[0].file, "pyannote-segmentation-3.0.onnx");
  EXPECT_EQ(SPEAKER_MODELS[0].label, "Speech segmentation (pyannote 3.0, MIT)");
  EXPECT_EQ(SPEAKER_MODELS[0].size, 5992913u);
  EXPECT_EQ(SPEAKER_MODELS[1].id, "nemo-titanet-small");
  EXPECT_EQ(SPEAKER_MODELS[1].file, "nemo-titanet-small.onnx");
  EXPECT_EQ(SPEAKER_MODELS[1].label, "Voice fingerprints (NVIDIA NeMo TitaNet small, CC BY 4.0)");
  EXPECT_EQ(SPEAKER_MODELS[1].size, 40257283u);
  EXPECT_EQ(catalogue_bytes(SPEAKER_MODELS), TOTAL_MODEL_BYTES);
  for (const SpeakerModel& m : SPEAKER_MODELS) EXPECT_EQ(m.url.rfind("https://", 0), 0u) << m.id;
}

TEST(SpeakerModels, DigestForm) {
  // Only lowercase hex of exactly 64 characters passes. Uppercase, 63 or 65 characters, empty, and
  // a non-hex character are all refused.
  EXPECT_TRUE(is_sha256_hex(std::string(64, 'f')));
  EXPECT_FALSE(is_sha256_hex(std::string(64, 'F')));
  EXPECT_FALSE(is_sha256_hex(std::string(63, '0')));
  EXPECT_FALSE(is_sha256_hex(std::string(65, '0')));
  EXPECT_FALSE(is_sha256_hex(""));
  EXPECT_FALSE(is_sha256_hex(std::string(63, '0') + "g"));
}

TEST(ModelsFolder, Paths) {
  struct Case {
    const char* recordings;
    const char* private_mode;
  };
  // The private-mode folder sits next to the recordings folder under its parent. A relative path
  // with no parent, like "recordings", gets the folder inside itself.
  const Case cases[] = {
      {"/home/a/.local/share/Quorvel/recordings", "/home/a/.local/share/Quorvel/private-mode"},
      {"Quorvel/recordings", "Quorvel/private-mode"},
      {"recordings", "recordings/private-mode"},  // no parent: the folder itself is the base
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recordings);
    EXPECT_EQ(private_mode_dir_for(c.recordings), fs::path(c.private_mode));
  }
  const SpeakerModel& first = SPEAKER_MODELS[0];
  EXPECT_EQ(partial_model_path("/m", first), fs::path("/m/pyannote-segmentation-3.0.onnx.partial"));
  EXPECT_EQ(model_path("/m", SPEAKER_MODELS[1]), fs::path("/m/nemo-titanet-small.onnx"));
}

TEST(ModelsFolder, FollowsTheRecordingsFolderAndCreatesNothing) {
  TempDir tmp;
  // Saves `APPDATA` and restores or unsets it afterwards. The checks in between are `EXPECT`s, so
  // the restore always runs.
  const char* old = std::getenv("APPDATA");
  std::string saved = old ? old : "";
  ::setenv("APPDATA", tmp.path().c_str(), 1);
  EXPECT_EQ(models_dir(), tmp.path() / "Quorvel" / "private-mode" / "models");
  // Computing the models path must not create any folder.
  EXPECT_FALSE(fs::exists(tmp / "Quorvel"));
  if (old) {
    ::setenv("APPDATA", saved.c_str(), 1);
  } else {
    ::unsetenv("APPDATA");
  }
}

TEST(Sha256File, KnownDigestsAndBlockBoundaries) {
  TempDir tmp;
  std::ofstream(tmp / "empty", std::ios::binary).close();
  std::ofstream(tmp / "abc", std::ios::binary) << "abc";
  // Known SHA-256 digests of the empty input and of "abc".
  EXPECT_EQ(*sha256_file_hex(tmp / "empty"),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(*sha256_file_hex(tmp / "abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Checks exactly one hash block, then two blocks plus 17 bytes so a trailing partial block is
  // read. Both are compared with the streamed digest of the same generated bytes.
  for (std::uint64_t size : {std::uint64_t{HASH_BLOCK_BYTES}, std::uint64_t{HASH_BLOCK_BYTES * 2 + 17}}) {
    SCOPED_TRACE(size);
    write_generated(tmp / "big", 5, size);
    EXPECT_EQ(*sha256_file_hex(tmp / "big"), generated_sha256(5, size));
  }
  auto missing = sha256_file_hex(tmp / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code(), "io");
  // Hashing a folder fails with "io", just like hashing a missing file.
  auto folder = sha256_file_hex(tmp.path());
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().code(), "io");
}

class ModelFiles : public ::testing::Test {
 public:
  void SetUp() override { fs::create_directories(dir); }
  void write(const fs::path& path, std::uint64_t size) { write_generated(path, 3, size); }

  TempDir tmp;
  fs::path dir = tmp / "models";
  std::vector<SpeakerModel> catalogue{{"a", "a.onnx", "https://m.test/a", std::string(64, '0'), "A", 3000},
                                      {"b", "b.onnx", "https://m.test/b", std::string(64, '0'), "B", 5000}};
};

TEST_F(ModelFiles, StatusRows) {
  struct Case {
    const char* name;
    std::function<void(ModelFiles&)> arrange;
    bool a_installed, b_installed;
    std::uint64_t a_partial, b_partial;
  };
  // The cases show that "installed" means exactly the catalogue size, through a symlink too, with
  // content not checked. Folders and wrong sizes do not count. A partial of any length is reported
  // even beside a complete file.
  const Case cases[] = {
      {"nothing", [](ModelFiles&) {}, false, false, 0, 0},
      {"partial of the second", [](ModelFiles& f) { f.write(f.dir / "b.onnx.partial", 1000); }, false, false,
       0, 1000},
      {"complete, content not checked", [](ModelFiles& f) { f.write(f.dir / "a.onnx", 3000); }, true, false,
       0, 0},
      {"one byte short", [](ModelFiles& f) { f.write(f.dir / "a.onnx", 2999); }, false, false, 0, 0},
      {"one byte long", [](ModelFiles& f) { f.write(f.dir / "a.onnx", 3001); }, false, false, 0, 0},
      {"folder named like the model", [](ModelFiles& f) { fs::create_directory(f.dir / "a.onnx"); }, false,
       false, 0, 0},
      {"link to a complete file",
       [](ModelFiles& f) {
         f.write(f.tmp / "elsewhere", 5000);
         fs::create_symlink(f.tmp / "elsewhere", f.dir / "b.onnx");
       },
       false, true, 0, 0},
      {"both with partials of any length",
       [](ModelFiles& f) {
         f.write(f.dir / "a.onnx", 3000);
         f.write(f.dir / "b.onnx", 5000);
         f.write(f.dir / "a.onnx.partial", 9999);
       },
       true, true, 9999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.arrange(*this);
    auto rows = model_statuses(catalogue, dir);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "a");
    // `bytes` comes from the catalogue, not from the disk.
    EXPECT_EQ(rows[1].bytes, 5000u);
    EXPECT_EQ(rows[0].installed, c.a_installed);
    EXPECT_EQ(rows[1].installed, c.b_installed);
    EXPECT_EQ(rows[0].partial_bytes, c.a_partial);
    EXPECT_EQ(rows[1].partial_bytes, c.b_partial);
  }
  // Fixes the JSON key order and the camel-case name `partialBytes`.
  EXPECT_EQ(to_json(SpeakerModelStatus{"a", "A", 3000, true, 12}).dump(),
            R"({"id":"a","label":"A","bytes":3000,"installed":true,"partialBytes":12})");
}

TEST_F(ModelFiles, DeletionFreesWhatItRemoved) {
  struct Case {
    const char* name;
    std::function<void(ModelFiles&)> arrange;
    std::uint64_t freed;
  };
  // Freed bytes are the on-disk sizes of every removed complete and partial file, e.g. 2999 + 10 =
  // 3009. A missing folder or a folder named like a model frees 0 and still succeeds.
  const Case cases[] = {
      {"both complete",
       [](ModelFiles& f) {
         f.write(f.dir / "a.onnx", 3000);
         f.write(f.dir / "b.onnx", 5000);
       },
       8000},
      {"only a partial", [](ModelFiles& f) { f.write(f.dir / "b.onnx.partial", 1000); }, 1000},
      {"nothing", [](ModelFiles&) {}, 0},
      {"no models folder", [](ModelFiles& f) { fs::remove_all(f.dir); }, 0},
      {"folders are passed over", [](ModelFiles& f) { fs::create_directory(f.dir / "a.onnx"); }, 0},
      {"complete and partial, any length",
       [](ModelFiles& f) {
         f.write(f.dir / "a.onnx", 2999);
         f.write(f.dir / "a.onnx.partial", 10);
       },
       3009},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.arrange(*this);
    auto freed = delete_model_files(catalogue, dir);
    ASSERT_TRUE(freed.ok());
    EXPECT_EQ(*freed, c.freed);
    // After deletion, no row may show an installed model or partial bytes.
    for (const auto& row : model_statuses(catalogue, dir)) {
      EXPECT_FALSE(row.installed);
      EXPECT_EQ(row.partial_bytes, 0u);
    }
  }
  EXPECT_TRUE(fs::exists(tmp.path()));  // the folders themselves stay
}

// Marks a file immutable (it cannot be removed, not even by root) for as long
// as the object lives; ok() is false where the file system or the process
// cannot do that.
class ImmutableFile {
 public:
  explicit ImmutableFile(fs::path path) : path_(std::move(path)) { ok_ = set(true); }
  ~ImmutableFile() {
    // Clears the flag only if setting it worked, so the temporary folder can still be removed.
    if (ok_) set(false);
  }
  bool ok() const { return ok_; }

 private:
  // Reads the inode flags, then writes them back with only the immutable bit changed. Setting this
  // bit needs the `CAP_LINUX_IMMUTABLE` capability and a file system that supports it, so failure
  // is reported rather than asserted.
  bool set(bool on) {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  fs::path path_;
  bool ok_ = false;
};

TEST_F(ModelFiles, FailedRemovalStopsTheDeletionAndReleasesBothFlags) {
  write(dir / "a.onnx", 3000);
  write(dir / "a.onnx.partial", 10);
  write(dir / "b.onnx", 5000);
  write(dir / "b.onnx.partial", 1000);
  PrivateModeFlags flags;
  {
    ImmutableFile held(dir / "b.onnx");
    // Skips the test rather than failing it where the flag cannot be set.
    if (!held.ok()) GTEST_SKIP() << "cannot make a file immutable here";
    // Deletion walks the catalogue in order. Model a's files go, the held `b.onnx` fails with an
    // "io" error, and `b.onnx.partial` is never reached. Both activity flags must still end up
    // false.
    auto freed = delete_speaker_models(catalogue, dir, flags);
    ASSERT_FALSE(freed.ok());
    EXPECT_EQ(freed.error().code(), "io");
    EXPECT_EQ(freed.error().message().rfind("File error: ", 0), 0u) << freed.error().message();
    EXPECT_FALSE(flags.model_download_active.load());
    EXPECT_FALSE(flags.transcription_active.load());
    // What came before in catalogue order is gone; the rest stays in place.
    EXPECT_FALSE(fs::exists(dir / "a.onnx"));
    EXPECT_FALSE(fs::exists(dir / "a.onnx.partial"));
    EXPECT_TRUE(fs::exists(dir / "b.onnx"));
    EXPECT_TRUE(fs::exists(dir / "b.onnx.partial"));
  }
  // Once `held` is gone the flag is cleared. Only model b's files remain, so this run frees 5000 +
  // 1000 = 6000.
  auto freed = delete_speaker_models(catalogue, dir, flags);
  ASSERT_TRUE(freed.ok());
  EXPECT_EQ(*freed, 6000u);
}

}  // namespace
}  // namespace quorvel::transcribe
