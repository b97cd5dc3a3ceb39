// libFuzzer target: the call-instruction matcher over any bytes and any readability answer.
#include <cstdint>
#include <cstring>

#include "stack/call_patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return 0;
  std::uintptr_t r;
  std::memcpy(&r, data, sizeof r);
  const std::uint8_t readableMask = data[8];
  int calls = 0;
  const auto readable = [&](std::uintptr_t address, std::size_t length) {
    // A readability answer that depends on the address, as memory's does.
    return ((address ^ length) + static_cast<unsigned>(calls++)) % 2 == (readableMask & 1u);
  };
  const TCallMatch m = MatchCall(data + 9, r, readable);
  if (m.Matched && (r - m.CallAddress < 2 || r - m.CallAddress > 7)) __builtin_trap();
  return 0;
}
