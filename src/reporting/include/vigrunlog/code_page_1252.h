// Code page 1252, the one table of the library and of the program that carries it: Latin-1 except for
// 0x80 to 0x9F, where it places the typographic characters and the euro.
#pragma once

namespace vigrun_cp1252 {

// Characters of bytes 0x80 to 0x9F; 0 marks the five bytes the code page leaves undefined.
inline constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character of a byte; an undefined byte is the control character of the same number, as
// Windows reads it.
constexpr char16_t CharacterOf(unsigned char b) {
  if (b < 0x80 || b > 0x9F) return b;
  return kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b);
}

// The byte of a character, or -1 when the code page has none; the undefined bytes' control
// characters go back to the bytes they came from.
constexpr int ByteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == c) return 0x80 + i;
  if (c <= 0x9F && kHigh[c - 0x80] == 0) return c;
  return -1;
}

}  // namespace vigrun_cp1252
