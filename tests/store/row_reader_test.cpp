// The row-reading helper on real rows: one call per column, left to right;
// the first failing column decides the error (with SQLite's column name and
// index, as the statement's own reads word it) and nothing after it is read.
// Its writing twin, the binder, fills parameters the same way.
#include "store/row_reader.h"

#include <gtest/gtest.h>

#include "store/row_binder.h"
#include "store/store.h"
#include "store/time_format.h"

namespace quorvel::store {
namespace {

const TimePoint kNow = std::chrono::sys_days{std::chrono::year{2025} / 3 / 1} + std::chrono::hours{9};

struct Read {
  std::string a;
  std::uint32_t n = 99;
  std::string b = "untouched";
};

TEST(RowReader, FirstFailingColumnDecidesTheError) {
  struct Case {
    const char* name;
    const char* select;
    const char* error;  // empty: the read succeeds
    std::uint32_t n;
    const char* b;
  };
  const Case cases[] = {
      {"every column fits", "SELECT 'x' AS a, 7 AS n, 'y' AS b", "", 7, "y"},
      {"wrong type first", "SELECT 5 AS a, 7 AS n, 'y' AS b",
       "Database error: Invalid column type Integer at index: 0, name: a (expected Text)", 99, "untouched"},
      {"out of range in the middle", "SELECT 'x' AS a, -1 AS n, 'y' AS b",
       "Database error: Integer -1 out of range at index 1", 99, "untouched"},
      {"two bad columns: the first one counts", "SELECT 'x' AS a, 'many' AS n, 3 AS b",
       "Database error: Invalid column type Text at index: 1, name: n (expected Integer)", 99, "untouched"},
  };
  auto conn = sqlite::Connection::open(":memory:", UPLOAD_DB_OPEN_FLAGS, BUSY_TIMEOUT_MS);
  ASSERT_TRUE(conn.ok());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stmt = conn->prepare(c.select);
    ASSERT_TRUE(stmt.ok());
    ASSERT_TRUE(*stmt->step());
    Read out;
    RowReader r(*stmt, kNow);
    r.text(out.a).uint32(out.n).text(out.b);
    EXPECT_EQ(out.n, c.n);
    EXPECT_EQ(out.b, c.b);
    auto done = r.finish(out);
    if (std::string(c.error).empty()) {
      ASSERT_TRUE(done.ok()) << done.error().display();
    } else {
      ASSERT_FALSE(done.ok());
      EXPECT_EQ(done.error().display(), c.error);
    }
  }
}

TEST(RowReader, TimesFlagsAndParsedWords) {
  auto conn = sqlite::Connection::open(":memory:", UPLOAD_DB_OPEN_FLAGS, BUSY_TIMEOUT_MS);
  ASSERT_TRUE(conn.ok());
  auto stmt = conn->prepare(
      "SELECT 'yesterday', '2025-03-01T08:00:00+00:00', NULL, 'soon', 2, 0, 'failed', NULL, 'permanent'");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(*stmt->step());
  TimePoint bad{}, good{};
  std::optional<TimePoint> null_time = kNow, bad_optional = kNow;
  bool two = false, zero = true;
  UploadStatus status = UploadStatus::Pending;
  std::optional<ErrorCategory> none, permanent;
  RowReader r(*stmt, kNow);
  r.time(bad)
      .time(good)
      .optional_time(null_time)
      .optional_time(bad_optional)
      .flag(two)
      .flag(zero)
      .text_as(status, parse_upload_status)
      .optional_text_as(none, parse_error_category)
      .optional_text_as(permanent, parse_error_category);
  ASSERT_TRUE(r.finish(0).ok());
  EXPECT_EQ(bad, kNow);  // a required time that does not parse reads as now
  EXPECT_EQ(good, kNow - std::chrono::hours{1});
  EXPECT_EQ(null_time, std::nullopt);
  EXPECT_EQ(bad_optional, std::nullopt);
  EXPECT_TRUE(two);
  EXPECT_FALSE(zero);
  EXPECT_EQ(status, UploadStatus::Failed);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(permanent, ErrorCategory::Permanent);
}

// The binder fills ?1, ?2, ... in call order, times as the database writes
// them; a failing bind sticks, and run() then writes nothing.
TEST(RowBinder, BindsInOrderAndAFailureStopsTheRun) {
  auto conn = sqlite::Connection::open(":memory:", UPLOAD_DB_OPEN_FLAGS, BUSY_TIMEOUT_MS);
  ASSERT_TRUE(conn.ok());
  ASSERT_TRUE(conn->exec("CREATE TABLE t (a TEXT, b TEXT, at TEXT)").ok());
  auto insert = conn->prepare("INSERT INTO t (a, b, at) VALUES (?1, ?2, ?3)");
  ASSERT_TRUE(insert.ok());
  ASSERT_TRUE(RowBinder(*insert).text("first").text("second").time(kNow).run().ok());

  auto one = conn->prepare("INSERT INTO t (a) VALUES (?1)");
  ASSERT_TRUE(one.ok());
  const DbStatus too_many = RowBinder(*one).text("kept out").text("no such parameter").run();
  EXPECT_FALSE(too_many.ok());

  auto rows = conn->prepare("SELECT a, b, at FROM t");
  ASSERT_TRUE(rows.ok());
  ASSERT_TRUE(*rows->step());
  EXPECT_EQ(*rows->text(0), "first");
  EXPECT_EQ(*rows->text(1), "second");
  EXPECT_EQ(*rows->text(2), db_time(kNow));
  EXPECT_FALSE(*rows->step());
}

}  // namespace
}  // namespace quorvel::store
