// JSON forms of the queue's counts and events, and the storage-key check.
#include "upload/upload_json.h"

#include <gtest/gtest.h>

namespace quorvel::upload {
namespace {

TEST(UploadJson, StatsAndEventsKeepTheirMemberOrder) {
  // The fields are pending, uploading, failed, synced and total in that order; total is written as
  // given, not as the sum, so zeros with a total of 3 stay that way.
  QueueStats only_cancelled{0, 0, 0, 0, 3};
  EXPECT_EQ(to_json(only_cancelled).dump(), R"({"pending":0,"uploading":0,"failed":0,"synced":0,"total":3})");
  EXPECT_EQ(to_json(UploadStatsEvent{{1, 2, 3, 4, 11}}).dump(),
            R"({"stats":{"pending":1,"uploading":2,"failed":3,"synced":4,"total":11}})");

  UploadProgressEvent ok{"e-1", "m-1", UploadStatus::Synced, std::nullopt, 0};
  EXPECT_EQ(to_json(ok).dump(),
            R"({"entryId":"e-1","meetingId":"m-1","status":"synced","errorMessage":null,"retryCount":0})");
  // 4294967295 is the largest unsigned 32-bit value, and it is written out in full.
  UploadProgressEvent failed{"e-2", "m-2", UploadStatus::Failed, "HTTP error: boom", 4294967295u};
  EXPECT_EQ(
      to_json(failed).dump(),
      R"({"entryId":"e-2","meetingId":"m-2","status":"failed","errorMessage":"HTTP error: boom","retryCount":4294967295})");
}

TEST(UploadJson, StorageKeyIsOneOwnerAndOneSafeName) {
  // A key passes only with one slash between a non-empty owner and name, neither part "." or "..",
  // no backslash and no control byte, newline and DEL included; "u/..ogg" passes because its name
  // is not exactly "..", and non-ASCII bytes pass too.
  struct Case {
    const char* key;
    bool ok;
  } cases[] = {
      {"user-1/meeting-2.ogg", true},
      {"u/m.tar.gz", true},
      {"u/..ogg", true},
      {"u/m \xC3\xA9.ogg", true},
      {"", false},
      {"meeting.ogg", false},
      {"/m.ogg", false},
      {"u/", false},
      {"u//m.ogg", false},
      {"a/b/c.ogg", false},
      {"./m.ogg", false},
      {"../m.ogg", false},
      {"u/..", false},
      {"u/.", false},
      {"u\\x/m.ogg", false},
      {"u/m\n.ogg", false},
      {"u/m\x7f.ogg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto st = check_storage_key(c.key);
    EXPECT_EQ(st.ok(), c.ok);
    if (!st.ok()) {
      // Every refusal is of kind Other, with the rejected key quoted in the message.
      EXPECT_EQ(st.error().kind(), UploadError::Kind::Other);
      EXPECT_EQ(st.error().display(), std::string("Invalid storage key: ") + c.key);
    }
  }
}

}  // namespace
}  // namespace quorvel::upload
