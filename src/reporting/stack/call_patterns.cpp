// The patterns are tested in a fixed order; a direct call (E8) is decided by its own row alone, so
// an accidental E8 whose target cannot be read refuses the slot. On x86-64 a call through memory
// (FF 15) is relative to the next instruction.
#include "call_patterns.h"

#include <cstring>

namespace {

std::int32_t Int32At(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

bool In(std::uint8_t b, std::initializer_list<std::uint8_t> set) {
  for (std::uint8_t s : set)
    if (b == s) return true;
  return false;
}

}  // namespace

TCallMatch MatchCall(const std::uint8_t b[7], std::uintptr_t r,
                     const std::function<bool(std::uintptr_t, std::size_t)>& readable) {
  TCallMatch m;
  auto accept = [&](std::uintptr_t length) {
    m.Matched = true;
    m.CallAddress = r - length;
    return m;
  };
  if (b[2] == 0xE8) {
    const std::uintptr_t target = r + static_cast<std::intptr_t>(Int32At(b + 3));
    if (!readable(target, 1)) return m;
    m.Direct = true;
    m.Target = target;
    return accept(5);
  }
  if (b[5] == 0xFF && b[6] >= 0xD0 && b[6] <= 0xD7) return accept(2);
  if (b[5] == 0xFF && In(b[6], {0x10, 0x11, 0x12, 0x13, 0x16, 0x17})) return accept(2);
  if (b[1] == 0xFF && In(b[2], {0x90, 0x91, 0x92, 0x93, 0x95, 0x96, 0x97})) {
    const std::int32_t displacement = Int32At(b + 3);
    if (displacement >= -0x4000 && displacement <= 0x4000) return accept(6);
  }
  if (b[4] == 0xFF && b[5] == 0x14 && b[6] == 0x24) return accept(3);
  if (b[3] == 0xFF && b[4] == 0x54 && b[5] == 0x24) return accept(4);
  if (b[0] == 0xFF && b[1] == 0x94 && b[2] == 0x24) return accept(7);
  if (b[1] == 0xFF && b[2] == 0x15) {
    const std::uintptr_t slot = r + static_cast<std::intptr_t>(Int32At(b + 3));
    if (readable(slot, 8)) return accept(6);
  }
  if (b[4] == 0xFF && In(b[5], {0x50, 0x51, 0x52, 0x53, 0x55, 0x56, 0x57}) && (b[2] == 0x8B || b[1] == 0x8B))
    return accept(3);
  return m;
}
