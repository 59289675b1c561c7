// The value of a step a test or benchmark needs to succeed: its failure is
// thrown with its reason, so that the test fails naming it.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "calc/result.h"

namespace kalderun::test {

template <typename T, typename E>
T Ok(Result<T, E> result) {
  if (!result) throw std::runtime_error("unexpected failure: " + result.reason());
  return std::move(*result);
}

// The reason of a failure, or nothing for a value: for a test's message.
template <typename T, typename E>
std::string ReasonOf(const Result<T, E>& result) {
  return result ? std::string() : result.reason();
}

}  // namespace kalderun::test
