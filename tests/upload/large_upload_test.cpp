// A 200 MiB recording goes to the stand-in's storage streamed from disk: the
// process's peak resident memory grows by less than 16 MiB while it does.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "standin_fixture.h"
#include "support/temp_dir.h"

namespace quorvel::upload {
namespace {

// Peak resident set size of this process (VmHWM), in bytes.
std::uint64_t peak_rss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

class LargeUploadTest : public StandinTest {};

TEST_F(LargeUploadTest, TwoHundredMiBStreamWithoutGrowingPeakMemory) {
  testing::TempDir dir;
  constexpr std::uint64_t kSize = 200ull * 1024 * 1024;
  {
    // Distinct bytes per MiB so that a truncated or reordered upload shows in the size.
    std::ofstream out(dir / "big.ogg", std::ios::binary);
    std::string block(1024 * 1024, '\0');
    for (std::uint64_t mib = 0; mib < kSize / block.size(); ++mib) {
      block[0] = static_cast<char>(mib);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  write_file(dir / "small.ogg", "warm-up");
  auto c = client();
  // Warm the client up (connection, TLS-free path, logger) before measuring.
  ASSERT_TRUE(c.upload_object("tok1", "u1/warm.ogg", "audio/ogg", dir / "small.ogg").ok());

  std::uint64_t before = peak_rss();
  std::uint64_t last_done = 0;
  auto r = c.upload_object("tok1", "u1/big.ogg", "audio/ogg", dir / "big.ogg",
                           [&](std::uint64_t done, std::uint64_t) {
                             last_done = done;
                             return true;
                           });
  std::uint64_t after = peak_rss();
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(last_done, kSize);
  EXPECT_LT(after - before, 16ull * 1024 * 1024) << "peak RSS grew from " << before << " to " << after;

  Json objects = standin_->rows("storage_objects");
  bool found = false;
  for (const auto& o : objects) {
    if (o.at("name") == "u1/big.ogg") {
      found = true;
      EXPECT_EQ(o.at("size").get<std::uint64_t>(), kSize);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace quorvel::upload
