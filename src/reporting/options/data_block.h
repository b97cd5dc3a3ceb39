// The library data block: an ELF section "VGDATA" of the module holding the magic word, the
// version, the leak-option flags and the options, compressed with zlib and then scrambled.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>

#include "vigrunlog/TVigrunModuleOptions.h"

constexpr std::uint32_t kVigrunBlockMagic = 0x100FAB10;
constexpr std::uint32_t kVigrunBlockOldMagic = 0x000FAB10;
constexpr std::uint16_t kVigrunBlockVersion = 6021;
// The oldest block version whose module counts as carrying a compatible library.
constexpr std::uint16_t kVigrunMinimumVersion = 6000;
constexpr int kVigrunBlockHeaderSize = 16;
constexpr int kVigrunLeakFlagsOffset = 14;

struct TVigrunDataBlockHeader {
  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::uint8_t leakFlags = 0;
};

// The bytes of this module's block, empty when the module has none.
QByteArray OwnDataBlock();

// The header of a block; nullopt when the bytes are too short or the magic word is not the library's.
std::optional<TVigrunDataBlockHeader> ReadBlockHeader(const QByteArray& block);

// The block's version as the library compares it: 600 to 602 count as 6000 to 6002.
int EffectiveVersion(std::uint16_t version);

// The options of a block; raises std::runtime_error when the bytes are not a block or its options
// cannot be unpacked or read.
TVigrunModuleOptionsEx DecodeDataBlock(const QByteArray& block);

// The block for the options (written at build time).
QByteArray EncodeDataBlock(const TVigrunModuleOptionsEx& options);
