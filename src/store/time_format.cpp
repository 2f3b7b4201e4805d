/*
 * Converts between nanosecond time points and RFC 3339 text. format_rfc3339 splits a time into
 * calendar day, time of day and a nanosecond remainder and prints them with snprintf.
 * parse_rfc3339 walks the text with read_digits and expect, which share one position and advance
 * it only on success, then checks ranges, applies the offset and refuses times the time point
 * cannot hold. db_time fixes the "+00:00" suffix of stored columns.
 */
#include "store/time_format.h"

#include <cstdint>
#include <cstdio>

namespace quorvel::store {

namespace {

using std::chrono::days;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Reads exactly `count` decimal digits at `pos`; false when any is missing.
bool read_digits(std::string_view text, std::size_t& pos, int count, int& out) {
  // The bounds check comes before any read, so a short text fails instead of reading past its end;
  // on failure pos and out keep their values.
  if (pos + static_cast<std::size_t>(count) > text.size()) return false;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[pos + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  pos += static_cast<std::size_t>(count);
  out = value;
  return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

std::string format_rfc3339(TimePoint t, UtcSuffix suffix) {
  // floor, not truncation, so a time before 1970 lands on its own day with a non-negative time of
  // day.
  const auto day = std::chrono::floor<days>(t);
  const std::chrono::year_month_day ymd{day};
  const nanoseconds in_day = t - day;
  const auto secs = std::chrono::floor<seconds>(in_day);
  const std::chrono::hh_mm_ss<seconds> hms{secs};
  const std::int64_t frac = (in_day - secs).count();  // 0 .. 999'999'999

  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                        static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                        static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                        static_cast<int>(hms.seconds().count()));
  std::string out(buf, static_cast<std::size_t>(n));
  if (frac != 0) {
    // For example, 500,000,000 ns prints ".500", 2,000 ns prints ".000002" and 1 ns prints
    // ".000000001".
    if (frac % 1'000'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(frac / 1'000'000));
    } else if (frac % 1'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06lld", static_cast<long long>(frac / 1'000));
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09lld", static_cast<long long>(frac));
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  out += suffix == UtcSuffix::Z ? "Z" : "+00:00";
  return out;
}

std::optional<TimePoint> parse_rfc3339(std::string_view text) {
  std::size_t pos = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') || !read_digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !read_digits(text, pos, 2, day)) {
    return std::nullopt;
  }
  // A lowercase t and a space are also taken as the date-time separator.
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !read_digits(text, pos, 2, second)) {
    return std::nullopt;
  }
  // A leap second (60) is accepted and lands on the next second.
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;

  std::int64_t frac_ns = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are read but dropped, truncating to nanoseconds; ".5" gives 5, then
      // the padding loop makes it 500,000,000 ns.
      if (digits < 9) frac_ns = frac_ns * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    for (int d = digits; d < 9; ++d) frac_ns *= 10;
  }

  int offset_minutes = 0;
  // A time without any zone designator is refused.
  if (pos >= text.size()) return std::nullopt;
  if (text[pos] == 'Z' || text[pos] == 'z') {
    ++pos;
  } else if (text[pos] == '+' || text[pos] == '-') {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    int oh = 0, om = 0;
    if (!read_digits(text, pos, 2, oh) || !expect(text, pos, ':') || !read_digits(text, pos, 2, om)) {
      return std::nullopt;
    }
    if (oh > 23 || om > 59) return std::nullopt;
    // The offset is subtracted below, so "10:00:00+02:00" becomes 08:00:00 UTC.
    offset_minutes = sign * (oh * 60 + om);
  } else {
    return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;

  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  // Refuses dates such as February 30 that passed the two-digit reads.
  if (!ymd.ok()) return std::nullopt;
  // Whole seconds first: a year outside what a nanosecond time point holds
  // (about 1678 to 2261) is not a time we can represent, not a wrapped one.
  const std::chrono::sys_seconds secs = std::chrono::sys_days{ymd} + std::chrono::hours{hour} +
                                        std::chrono::minutes{minute} + seconds{second} -
                                        std::chrono::minutes{offset_minutes};
  const auto lo = std::chrono::ceil<seconds>(TimePoint::min());
  // One second of headroom below the last whole second lets a fraction of up to 999,999,999 ns be
  // added without passing TimePoint::max().
  const auto hi = std::chrono::floor<seconds>(TimePoint::max()) - seconds{1};
  if (secs < lo || secs > hi) return std::nullopt;
  return TimePoint{std::chrono::time_point_cast<nanoseconds>(secs)} + nanoseconds{frac_ns};
}

std::string db_time(TimePoint t) { return format_rfc3339(t, UtcSuffix::PlusZero); }

}  // namespace quorvel::store
