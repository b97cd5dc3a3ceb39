// The block is read from the module's own section: each module that carries the library (the
// program, or a shared library loaded into it) sees its own, through section symbols of hidden
// visibility that the linker defines only when the section exists.
#include "data_block.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

extern "C" {
// Weak, so that a module without a VGDATA section still links; the linker then leaves both symbols
// null, which OwnDataBlock checks before reading anything.
extern const unsigned char __start_VGDATA[] __attribute__((weak, visibility("hidden")));
extern const unsigned char __stop_VGDATA[] __attribute__((weak, visibility("hidden")));
}

namespace {

// memcpy reads the four bytes from any alignment, in the host's byte order, the same order
// WriteU32 writes them.
std::uint32_t ReadU32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void WriteU32(QByteArray& b, std::uint32_t v) { b.append(reinterpret_cast<const char*>(&v), sizeof v); }

// The scrambling keeps the options from being read or edited with a text editor; it is no secret.
void Scramble(QByteArray& bytes) {
  // The key stream depends only on the byte count, and XOR is its own inverse, so a second call on
  // a buffer of the same length undoes the first; DecodeDataBlock relies on this for the payload
  // it cuts out at exactly the stored length.
  std::uint32_t state = 0x56474C47u ^ static_cast<std::uint32_t>(bytes.size());
  for (char& c : bytes) {
    // The three shift-and-XOR steps advance the state before each byte, and only its low byte is
    // mixed in.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(c ^ static_cast<char>(state & 0xFF));
  }
}

}  // namespace

QByteArray OwnDataBlock() {
  // The unary plus turns the arrays into pointers so that they can be compared; a missing, empty
  // or inverted section gives an empty array.
  if (!__start_VGDATA || !__stop_VGDATA || +__stop_VGDATA <= +__start_VGDATA) return {};
  return QByteArray(reinterpret_cast<const char*>(__start_VGDATA), __stop_VGDATA - __start_VGDATA);
}

std::optional<TVigrunDataBlockHeader> ReadBlockHeader(const QByteArray& block) {
  // Anything shorter than the 16-byte header, or with neither the current nor the old magic word,
  // is not a block.
  if (block.size() < kVigrunBlockHeaderSize) return std::nullopt;
  TVigrunDataBlockHeader h;
  h.magic = ReadU32(block.constData());
  if (h.magic != kVigrunBlockMagic && h.magic != kVigrunBlockOldMagic) return std::nullopt;
  std::memcpy(&h.version, block.constData() + 4, sizeof h.version);
  // The version is read at byte 4 and the leak flags at byte 14, the same positions
  // EncodeDataBlock writes them to.
  h.leakFlags = static_cast<std::uint8_t>(block[kVigrunLeakFlagsOffset]);
  return h;
}

// For example, 601 becomes 6010 and 602 becomes 6020; 603 and 6021 stay as they are, so 603 falls
// below kVigrunMinimumVersion.
int EffectiveVersion(std::uint16_t version) { return version >= 600 && version <= 602 ? version * 10 : version; }

TVigrunModuleOptionsEx DecodeDataBlock(const QByteArray& block) {
  if (!ReadBlockHeader(block)) throw std::runtime_error("the library data block has no valid magic word");
  // The payload length at byte 8 must cover at least the 4-byte size prefix and fit in what
  // follows the header; for a 100-byte block it may be at most 84.
  const std::uint32_t length = ReadU32(block.constData() + 8);
  if (length < 4 || length > static_cast<std::uint32_t>(block.size() - kVigrunBlockHeaderSize))
    throw std::runtime_error("the library data block is shorter than its header says");
  QByteArray payload = block.mid(kVigrunBlockHeaderSize, length);
  Scramble(payload);
  // After unscrambling, the first four bytes hold the uncompressed size, which is capped at 16 MiB
  // before that much memory is allocated for it.
  const std::uint32_t original = ReadU32(payload.constData());
  if (original > 16 * 1024 * 1024) throw std::runtime_error("the library data block's options are too large");
  QByteArray text(static_cast<qsizetype>(original), Qt::Uninitialized);
  uLongf written = original;
  const int result = uncompress(reinterpret_cast<Bytef*>(text.data()), &written,
                                reinterpret_cast<const Bytef*>(payload.constData() + 4), payload.size() - 4);
  // uncompress writes at most `written` bytes, and the result must fill them exactly, so a
  // truncated or altered payload raises instead of yielding partial options.
  if (result != Z_OK || written != original)
    throw std::runtime_error("the library data block's options cannot be unpacked");
  return TVigrunModuleOptionsEx::FromText(QString::fromUtf8(text));
}

QByteArray EncodeDataBlock(const TVigrunModuleOptionsEx& options) {
  const QByteArray text = options.ToText().toUtf8();
  // compressBound gives the worst-case size; compress2 then lowers `size` to the bytes it actually
  // used, which is why only `size` bytes are kept.
  uLongf size = compressBound(text.size());
  QByteArray packed(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
                text.size(), 9) != Z_OK)
    throw std::runtime_error("the options cannot be compressed");
  QByteArray payload;
  // The prefix is the length of the uncompressed text, the value DecodeDataBlock checks against
  // the 16 MiB cap and the unpacked size.
  WriteU32(payload, static_cast<std::uint32_t>(text.size()));
  payload += packed.left(static_cast<qsizetype>(size));
  Scramble(payload);

  QByteArray block;
  // The header takes 4 + 2 + 2 + 4 + 2 = 14 bytes before the leak flags, so they land at
  // kVigrunLeakFlagsOffset, and the final zero brings it to kVigrunBlockHeaderSize.
  WriteU32(block, kVigrunBlockMagic);
  const std::uint16_t version = kVigrunBlockVersion;
  block.append(reinterpret_cast<const char*>(&version), sizeof version);
  const std::uint16_t headerSize = kVigrunBlockHeaderSize;
  block.append(reinterpret_cast<const char*>(&headerSize), sizeof headerSize);
  WriteU32(block, static_cast<std::uint32_t>(payload.size()));
  block.append(2, '\0');
  block.append(static_cast<char>(options.LeakFlags));
  block.append('\0');
  // The payload follows the header directly, where DecodeDataBlock's mid(16, length) looks for it.
  return block + payload;
}
