// Update manifests and minisign signatures, signed here with Debian's minisign.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/shell/minisign.h"
#include "platform/shell/update_manifest.h"
#include "support/temp_dir.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes, so signature files are compared exactly as minisign wrote them.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A key pair and signatures made by the minisign tool itself.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests skip rather than fail on machines without the tool on PATH.
    if (std::system("command -v minisign >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
    // A second key pair lets the test show that a signature from one key fails under the other.
    make_key("a");
    make_key("b");
    package_ = "update package bytes\n";
    std::ofstream(dir_ / "pkg", std::ios::binary) << package_;
  }
  // -G generates a key pair and -W skips the password, so no prompt blocks; the paths are
  // single-quoted for the shell.
  void make_key(const std::string& name) {
    const std::string cmd = "minisign -G -W -p '" + (dir_ / (name + ".pub")).string() + "' -s '" +
                            (dir_ / (name + ".key")).string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string sign(const std::string& key, bool legacy = false) {
    // Legacy signatures get their own file name, so signing both ways with one key keeps both
    // signatures.
    const auto sig = dir_ / (key + (legacy ? "-legacy" : "") + ".minisig");
    const std::string cmd = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                            (dir_ / (key + ".key")).string() + "' -m '" + (dir_ / "pkg").string() + "' -x '" +
                            sig.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // Returns the signature file's text, the form minisign_verify takes.
    return read_file(sig);
  }
  std::string pub(const std::string& key) { return read_file(dir_ / (key + ".pub")); }
  testing::TempDir dir_;
  std::string package_;
};

TEST_F(Minisign, VerifiesOnlyTheSignedBytesWithTheRightKey) {
  const std::string sig = sign("a");
  const std::string legacy = sign("a", true);
  EXPECT_TRUE(minisign_verify(pub("a"), sig, package_).ok());
  // Signatures made with -l must verify as well.
  EXPECT_TRUE(minisign_verify(pub("a"), legacy, package_).ok());

  std::string trusted = sig;
  // The prefix "\ntrusted comment: " is 18 characters long, so the first character of the comment
  // text is replaced.
  trusted.replace(trusted.find("\ntrusted comment: ") + 18, 1, "X");
  struct Case {
    const char* name;
    std::string key, signature, message;
  };
  const Case refused[] = {
      {"changed package", pub("a"), sig, package_ + "x"},
      {"another key", pub("b"), sig, package_},
      {"changed trusted comment", pub("a"), trusted, package_},
      {"empty signature", pub("a"), "", package_},
      {"garbage key", "untrusted comment: x\nnot base64\n", sig, package_},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto s = minisign_verify(c.key, c.signature, c.message);
    ASSERT_FALSE(s.ok());
    // Every refusal, whatever its cause, reports the same message.
    EXPECT_EQ(s.error(), "The signature verification failed");
  }
}

TEST(UpdateManifest, ParsesThisPlatformsEntry) {
  const Json manifest = Json::parse(R"({"version":"1.2.0","notes":"n","pub_date":"2026-01-01T00:00:00Z",
    "platforms":{"linux-x86_64":{"signature":"c2ln","url":"https://u/pkg"}}})");
  auto info = parse_update_manifest(manifest, "linux-x86_64");
  ASSERT_TRUE(info.ok()) << info.error();
  EXPECT_EQ(info->version, "1.2.0");
  EXPECT_EQ(info->url, "https://u/pkg");
  EXPECT_EQ(info->signature, "c2ln");
  // A platform with no entry in the manifest is an error.
  EXPECT_FALSE(parse_update_manifest(manifest, "windows-x86_64").ok());
  // An empty platforms object and a non-object manifest are both refused.
  EXPECT_FALSE(parse_update_manifest(Json::parse(R"({"version":"x","platforms":{}})"), "linux-x86_64").ok());
  EXPECT_FALSE(parse_update_manifest(Json::array(), "linux-x86_64").ok());
  // Whitespace around the base64 text is ignored.
  EXPECT_EQ(decode_base64(" c2ln\n"), "sig");
  EXPECT_EQ(decode_base64("***"), std::nullopt);
}

// A leading "v" is accepted, parts compare as numbers (1.10 after 1.9), a release is newer than
// its pre-release, and junk or a two-part version is never newer.
TEST(UpdateManifest, VersionOrder) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"1.1.4", "1.1.3", true},       {"v1.2.0", "1.1.3", true}, {"1.1.3", "1.1.3", false},
      {"1.1.2", "1.1.3", false},      {"1.10.0", "1.9.9", true}, {"1.1.3", "1.1.3-beta", true},
      {"1.1.3-beta", "1.1.3", false}, {"junk", "1.1.3", false},  {"2.0", "1.1.3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
    EXPECT_EQ(is_newer_version(c.candidate, c.current), c.newer);
  }
}

}  // namespace
}  // namespace quorvel::shell
