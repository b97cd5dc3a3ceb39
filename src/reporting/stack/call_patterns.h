// Recognising a return address on the stack: the bytes before it must end with a call instruction.
#pragma once

#include <cstdint>
#include <functional>

struct TCallMatch {
  bool Matched = false;
  std::uintptr_t CallAddress = 0;  // where the call instruction starts
  bool Direct = false;             // E8: the target is known
  std::uintptr_t Target = 0;
};

// `before` are the 7 bytes that end at the candidate return address `r` (before[6] is the byte at
// r - 1). `readable` answers whether memory may be read at an address.
TCallMatch MatchCall(const std::uint8_t before[7], std::uintptr_t r,
                     const std::function<bool(std::uintptr_t, std::size_t)>& readable);
