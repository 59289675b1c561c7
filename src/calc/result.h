// A value or the reason there is none: the one way the calculations report
// a failure to their caller. They never end the program, write to a screen
// or throw for it; the caller decides what the reason becomes (the classic
// program shows it framed by asterisks and ends through Quit).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kalderun {

// Why there is no value, in one line for the operator.
struct Failure {
  std::string reason;
};

// Success with nothing to hand back.
struct Done {};

// E is the failure: Failure, or a type of a program's own that carries more
// (the data tool's exit code) beside a `reason` member.
template <typename T, typename E = Failure>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(E failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only when ok() (std::bad_variant_access otherwise).
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  // The failure and its reason; only when !ok(). A caller hands a failure
  // on with `return result.error();`.
  const E& error() const { return std::get<1>(state_); }
  const std::string& reason() const { return error().reason; }

 private:
  std::variant<T, E> state_;
};

}  // namespace kalderun
