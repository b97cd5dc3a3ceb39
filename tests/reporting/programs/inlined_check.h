// A check that is always inlined into its caller, as a library header's small functions are.
#pragma once

#include <stdexcept>

template <typename Failure>
inline __attribute__((always_inline)) int CheckedRatio(int amount, int parts) {
  if (parts == 0) throw Failure("no parts to share");
  return amount / parts;
}
