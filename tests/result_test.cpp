// Tests of the result type: a value or a failure, a failure of one kind taken as one of a wider
// kind (a SystemError as a Failure), and the helpers that hand a failure on up.
#include "util/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace quorvel {
namespace {

Result<int> half(int n) {
  if (n % 2 != 0) return SystemError{"Halving", std::to_string(n) + " is odd"};
  return n / 2;
}

// A failure of the narrower kind passes up into a Result of the wider one.
Result<int, Failure> quarter(int n) {
  QUORVEL_TRY_TAKE(once, half(n));
  QUORVEL_TRY_TAKE(twice, half(once));
  return twice;
}

Status checkEven(int n) {
  QUORVEL_TRY(half(n));
  return {};
}

TEST(Result, HoldsAValueOrAFailure) {
  const Result<int> even = half(8);
  ASSERT_TRUE(even.ok());
  EXPECT_EQ(even.value(), 4);
  const Result<int> odd = half(7);
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error().cause, "7 is odd");
}

TEST(Result, TryHandsTheFirstFailureUp) {
  EXPECT_EQ(quarter(12).value(), 3);
  const Result<int, Failure> once = quarter(3);
  ASSERT_FALSE(once.ok());
  EXPECT_EQ(std::get<SystemError>(once.error()).cause, "3 is odd");
  const Result<int, Failure> twice = quarter(6);
  ASSERT_FALSE(twice.ok());
  EXPECT_EQ(std::get<SystemError>(twice.error()).cause, "3 is odd");
  EXPECT_TRUE(checkEven(4).ok());
  EXPECT_EQ(checkEven(5).error().prefix, "Halving");
}

TEST(Result, AValueThatOnlyMovesIsHandedOn) {
  auto make = [](bool fail) -> Result<std::unique_ptr<int>> {
    if (fail) return SystemError{"Making", "no"};
    return std::make_unique<int>(7);
  };
  auto take = [&](bool fail) -> Result<int> {
    QUORVEL_TRY_TAKE(held, make(fail));
    return *held;
  };
  EXPECT_EQ(take(false).value(), 7);
  EXPECT_FALSE(take(true).ok());
}

// A number that makes an aggregate of one, as an errno value does.
struct Code {
  int code = 0;
};

// A T or an E itself is what it is, where it would make the other too; what could be made into
// either, or only by an explicit construction, is refused at compile time rather than taken for
// one of them.
TEST(Result, AValueOrFailureThatWouldMakeTheOtherIsTakenForWhatItIs) {
  const Result<std::string> name = std::string("game.tbl");
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(name.value(), "game.tbl");
  const Result<std::string> refused = SystemError{"aux.tbl", "Names a device, not a file"};
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().prefix, "aux.tbl");

  const Result<std::size_t, Code> got = std::size_t{5};
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value(), 5u);
  const Result<std::size_t, Code> failed = Code{5};
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().code, 5);

  static_assert(!std::is_convertible_v<int, Result<std::size_t, Code>>);
  static_assert(!std::is_convertible_v<const char*, Result<std::string>>);
  static_assert(!std::is_convertible_v<std::string, Status>);
  static_assert(!std::is_convertible_v<std::size_t, Result<std::vector<int>>>);
}

}  // namespace
}  // namespace quorvel
