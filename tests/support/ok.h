// The value of a step a test or benchmark needs to succeed: its failure is
// thrown with its reason, so that the test fails naming it.
#pragma once

#include <stdexcept>
#include <utility>

#include "calc/result.h"

namespace kalderun::test {

template <typename T, typename E>
T Ok(Result<T, E> result) {
  if (!result) throw std::runtime_error("unexpected failure: " + result.reason());
  return std::move(*result);
}

}  // namespace kalderun::test
