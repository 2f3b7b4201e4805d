// RowReader: maps the current row of a statement into a record, one call per
// column, left to right. Each call checks the column's storage type as the
// statement's reads do; the first failure sticks, later calls read nothing,
// and finish() hands back either the record or that failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "store/sqlite.h"
#include "store/upload_error.h"
#include "store/upload_types.h"

namespace quorvel::store {

// The time columns' conversions (exposed for tests): none when the text is not
// RFC 3339, and for NULL.
std::optional<TimePoint> parse_timestamp_column(std::string_view text);
std::optional<TimePoint> parse_optional_timestamp_column(const std::optional<std::string>& text);

class RowReader {
 public:
  // `now` stands in for a required time whose text does not parse.
  RowReader(const sqlite::Statement& row, TimePoint now) : row_(row), now_(now) {}

  RowReader& text(std::string& out);
  RowReader& optional_text(std::optional<std::string>& out);
  RowReader& uint32(std::uint32_t& out);  // INTEGER within 0 .. UINT32_MAX
  RowReader& uint64(std::uint64_t& out);  // INTEGER, not negative
  RowReader& flag(bool& out);             // INTEGER; any value but 0 is true
  // TEXT holding RFC 3339; text that does not parse reads as `now`.
  RowReader& time(TimePoint& out);
  // NULL or TEXT; NULL and text that does not parse read as none.
  RowReader& optional_time(std::optional<TimePoint>& out);

  // TEXT turned into a value by `parse(text)`.
  template <class T, class Parse>
  RowReader& text_as(T& out, Parse parse) {
    std::string word;
    text(word);
    if (ok()) out = parse(word);
    return *this;
  }
  // NULL (out left as it is) or TEXT turned into a value by `parse(text)`.
  template <class T, class Parse>
  RowReader& optional_text_as(std::optional<T>& out, Parse parse) {
    std::optional<std::string> word;
    optional_text(word);
    if (ok() && word) out = parse(*word);
    return *this;
  }

  template <class T>
  DbResult<T> finish(T record) {
    if (error_) return Err(std::move(*error_));
    return record;
  }

 private:
  bool ok() const { return !error_.has_value(); }
  // Reads the next column with `read` unless a read failed before.
  template <class V, class Read>
  std::optional<V> next(Read read) {
    const int column = column_++;
    if (error_) return std::nullopt;
    auto value = read(column);
    if (!value) {
      error_ = std::move(value).error();
      return std::nullopt;
    }
    return std::move(*value);
  }

  const sqlite::Statement& row_;
  const TimePoint now_;
  int column_ = 0;
  std::optional<UploadError> error_;
};

}  // namespace quorvel::store
