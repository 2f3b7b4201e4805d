/*
 * Exercises Result and Status, which each hold either a value or an Err. Covers ok(), operator*,
 * value(), error() and value_or(), a move-only value, and Status<>, which has no value.
 */
#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace quorvel {
namespace {

// Returns half of an even input and an Err for an odd one, so one function covers both outcomes.
Result<int> half(int n) {
  if (n % 2 != 0) return Err(std::string("odd"));
  return n / 2;
}

TEST(Result, ValueAndErrorOfTheSameType) {
  Result<std::string> value = std::string("text");
  Result<std::string> error = Err(std::string("broken"));
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, "text");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "broken");
}

TEST(Result, MoveOnlyValuesAndVoid) {
  Result<std::unique_ptr<int>> owned = std::make_unique<int>(7);
  ASSERT_TRUE(owned);
  std::unique_ptr<int> taken = std::move(owned).value();
  EXPECT_EQ(*taken, 7);

  Status<> fine;
  Status<> failed = Err("nope");
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(failed.error(), "nope");
  EXPECT_EQ(half(4).value(), 2);
  EXPECT_EQ(half(3).error(), "odd");
  EXPECT_EQ(half(3).value_or(-1), -1);
}

}  // namespace
}  // namespace quorvel
