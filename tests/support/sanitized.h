// Under the sanitizers the exhaustive tests check one case in so many: the
// same sweep, at a fraction of the time.
#pragma once

namespace kalderun::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizedStride = 37;
#else
inline constexpr int kSanitizedStride = 1;
#endif

}  // namespace kalderun::test
