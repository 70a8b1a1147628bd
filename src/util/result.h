// A value or the failure that stands in its place, as the units hand their outcomes up; and
// QUORVEL_TRY, which hands a failure on up from where it was met.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "util/message.h"

namespace quorvel {

template <class T, class E = SystemError>
class [[nodiscard]] Result {
 public:
  using Value = T;
  using Error = E;

  // A value, or a failure: what converts to T, or to E (a SystemError where E is Failure). What
  // could also be made into the other is refused, unless it is a T or an E itself: a string
  // makes a SystemError (its prefix) and a number makes an aggregate of one number, so that
  // Result<std::string> takes a string for its value, and Result<std::size_t, Errno> refuses a
  // bare int. What only an explicit construction turns into a T or an E (a count into a vector,
  // a string into a SystemError) is refused too.
  template <class U = T>
    requires(std::is_convertible_v<U &&, T> &&
             (std::is_same_v<std::remove_cvref_t<U>, T> || !std::is_constructible_v<E, U &&>))
  Result(U&& value) : held_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class U>
    requires(std::is_convertible_v<U &&, E> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             (std::is_same_v<std::remove_cvref_t<U>, E> || !std::is_constructible_v<T, U &&>))
  Result(U&& failure) : held_(std::in_place_index<1>, std::forward<U>(failure)) {}

  bool ok() const { return held_.index() == 0; }

  T& value() & { return std::get<0>(held_); }
  const T& value() const& { return std::get<0>(held_); }
  T&& value() && { return std::get<0>(std::move(held_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(held_); }
  const E& error() const& { return std::get<1>(held_); }
  E&& error() && { return std::get<1>(std::move(held_)); }

 private:
  std::variant<T, E> held_;
};

// The outcome of a step that gives nothing back: done, or its failure.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using Value = void;
  using Error = E;

  Result() = default;
  // A failure: what converts to E, as above.
  template <class U>
    requires std::is_convertible_v<U &&, E>
  Result(U&& failure) : failure_(std::forward<U>(failure)), failed_(true) {}

  bool ok() const { return !failed_; }

  E& error() & { return failure_; }
  const E& error() const& { return failure_; }
  E&& error() && { return std::move(failure_); }

 private:
  E failure_{};
  bool failed_ = false;
};

// A step that fails with a SystemError, or its failure as a value.
using Status = Result<void>;

}  // namespace quorvel

// Evaluates `expression`, a Result, and returns its failure from the function it stands in when
// it has one; the value, if any, is left behind.
#define QUORVEL_TRY(expression)                                          \
  do {                                                                   \
    if (auto&& quorvel_tried_ = (expression); !quorvel_tried_.ok()) {    \
      return std::move(quorvel_tried_).error();                          \
    }                                                                    \
  } while (false)

// Declares `name` with the value of `expression`, a Result, or returns its failure from the
// function it stands in.
#define QUORVEL_TRY_TAKE(name, expression) \
  QUORVEL_TRY_TAKE_HELD(name, expression, QUORVEL_TRY_JOIN(quorvel_taken_, __LINE__))
#define QUORVEL_TRY_JOIN(a, b) QUORVEL_TRY_JOIN_NOW(a, b)
#define QUORVEL_TRY_JOIN_NOW(a, b) a##b
#define QUORVEL_TRY_TAKE_HELD(name, expression, held) \
  auto held = (expression);                            \
  if (!held.ok()) return std::move(held).error();      \
  auto name = std::move(held).value()
