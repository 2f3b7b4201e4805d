/*
 * Reads the current row's columns by type through RowReader's sticky-error step and converts time
 * text with parse_rfc3339. A failed read leaves the output field untouched.
 */
#include "store/row_reader.h"

#include "store/time_format.h"

namespace quorvel::store {

std::optional<TimePoint> parse_timestamp_column(std::string_view text) { return parse_rfc3339(text); }

std::optional<TimePoint> parse_optional_timestamp_column(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_rfc3339(*text);
}

RowReader& RowReader::text(std::string& out) {
  if (auto v = next<std::string>([&](int c) { return row_.text(c); })) out = std::move(*v);
  return *this;
}

RowReader& RowReader::optional_text(std::optional<std::string>& out) {
  if (auto v = next<std::optional<std::string>>([&](int c) { return row_.optional_text(c); }))
    out = std::move(*v);
  return *this;
}

RowReader& RowReader::uint32(std::uint32_t& out) {
  if (auto v = next<std::uint32_t>([&](int c) { return row_.uint32(c); })) out = *v;
  return *this;
}

RowReader& RowReader::uint64(std::uint64_t& out) {
  if (auto v = next<std::uint64_t>([&](int c) { return row_.uint64(c); })) out = *v;
  return *this;
}

RowReader& RowReader::flag(bool& out) {
  // Any stored integer other than 0 is true, so 2 and -1 both read as true.
  if (auto v = next<std::int64_t>([&](int c) { return row_.integer(c); })) out = *v != 0;
  return *this;
}

RowReader& RowReader::time(TimePoint& out) {
  if (auto v = next<std::string>([&](int c) { return row_.text(c); }))
    out = parse_timestamp_column(*v).value_or(now_);
  return *this;
}

RowReader& RowReader::optional_time(std::optional<TimePoint>& out) {
  if (auto v = next<std::optional<std::string>>([&](int c) { return row_.optional_text(c); })) {
    // NULL and unparsable text both give none, so after reading the two cases cannot be told
    // apart.
    out = parse_optional_timestamp_column(*v);
  }
  return *this;
}

}  // namespace quorvel::store
