// The JSON form of UploadEntry: 17 keys in order, nulls for absent values,
// times in UTC with "Z" and the shortest exact fraction.
#include <gtest/gtest.h>

#include "upload/upload_json.h"

namespace quorvel::upload {
namespace {

using namespace std::chrono;

// sys_days counts days since the epoch in UTC, so the point is built with no time zone involved.
TimePoint at(int y, unsigned mo, unsigned d, int h, int mi, int s, nanoseconds frac = nanoseconds(0)) {
  return sys_days(year(y) / month(mo) / day(d)) + hours(h) + minutes(mi) + seconds(s) + frac;
}

UploadEntry entry() {
  UploadEntry e;
  e.id = "0b8f3c1e-6a2d-4f7b-9c3e-2d1a5b6c7d8e";
  e.meeting_id = "m-1";
  e.project_id = "p-1";
  e.user_id = "u-1";
  e.file_path = "/home/u/.local/share/Quorvel/recordings/a.ogg";
  e.file_name = "u-1/m-1.ogg";
  // 1 << 40 is 1099511627776, past 32 bits, so the expected text shows the size written as a full
  // integer.
  e.file_size_bytes = 1ull << 40;
  e.mime_type = "audio/ogg";
  // created_at has whole seconds and is written with no fraction; updated_at adds 120 ms and is
  // written as ".120".
  e.created_at = at(2026, 3, 5, 14, 7, 9);
  e.updated_at = at(2026, 3, 5, 14, 7, 9, milliseconds(120));
  return e;
}

TEST(UploadEntryJson, AbsentValuesAreWrittenAsNull) {
  // Fields that entry() leaves unset keep their defaults: status "pending", retryCount 0,
  // maxRetries 5, and null for each absent value.
  EXPECT_EQ(
      to_json(entry()).dump(),
      R"({"id":"0b8f3c1e-6a2d-4f7b-9c3e-2d1a5b6c7d8e","meetingId":"m-1","projectId":"p-1","userId":"u-1",)"
      R"("filePath":"/home/u/.local/share/Quorvel/recordings/a.ogg","fileName":"u-1/m-1.ogg",)"
      R"("fileSizeBytes":1099511627776,"mimeType":"audio/ogg","status":"pending","retryCount":0,"maxRetries":5,)"
      R"("errorMessage":null,"errorCategory":null,"nextRetryAt":null,"createdAt":"2026-03-05T14:07:09Z",)"
      R"("updatedAt":"2026-03-05T14:07:09.120Z","completedAt":null})");
}

TEST(UploadEntryJson, PresentValuesAndTimeFractions) {
  UploadEntry e = entry();
  e.status = UploadStatus::Failed;
  e.retry_count = 5;
  e.error_message = "Auth expired";
  e.error_category = ErrorCategory::AuthExpired;
  e.next_retry_at = at(2026, 3, 5, 14, 7, 9, microseconds(123456));
  // Fractions come in groups of three digits: 123456 µs is written as ".123456", 123456789 ns as
  // ".123456789", and 120 ms as ".120".
  e.completed_at = at(2026, 3, 5, 14, 7, 9, nanoseconds(123456789));
  Json j = to_json(e);
  // All 17 keys stay present when values are set, so the count matches the null case.
  ASSERT_EQ(j.size(), 17u);
  EXPECT_EQ(j.at("status"), "failed");
  EXPECT_EQ(j.at("retryCount"), 5);
  EXPECT_EQ(j.at("errorMessage"), "Auth expired");
  EXPECT_EQ(j.at("errorCategory"), "auth_expired");
  EXPECT_EQ(j.at("nextRetryAt"), "2026-03-05T14:07:09.123456Z");
  EXPECT_EQ(j.at("completedAt"), "2026-03-05T14:07:09.123456789Z");

  Json list = to_json(std::vector<UploadEntry>{entry(), e});
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 2u);
  // An empty list becomes an empty JSON array.
  EXPECT_EQ(to_json(std::vector<UploadEntry>{}).dump(), "[]");
}

}  // namespace
}  // namespace quorvel::upload
