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

  // A value, or a failure: E itself or what E is made from (a SystemError where E is Failure). A
  // T or an E itself is taken for what it is, even where it would make the other too (a string
  // makes a SystemError, its prefix; a count makes an aggregate of one number); anything else
  // that would make both does not build.
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> &&
             (std::is_same_v<std::remove_cvref_t<U>, T> || !std::is_constructible_v<E, U &&>))
  Result(U&& value) : held_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class U>
    requires(std::is_constructible_v<E, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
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
  template <class U>
    requires std::is_constructible_v<E, U &&>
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
