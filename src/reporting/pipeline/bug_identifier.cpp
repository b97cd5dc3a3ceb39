// Only entries with debug information count: addresses change from build to build, source lines
// of the same code do not.
#include "bug_identifier.h"

#include "report/text_1252.h"

// CRC-16/XMODEM: polynomial 0x1021, starting value 0, bits taken most significant first, with no
// final XOR.
std::uint16_t Crc16Xmodem(const QByteArray& bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

QString BugIdentifier(const QString& mainModule, const QString& mainVersion, const QString& failingModule,
                      const QString& failingVersion, const QString& className, const TVigrunStackList& stack,
                      std::uint32_t failingThread) {
  auto named = [](const QString& name, const QString& version) {
    return version.isEmpty() ? name : name + QStringLiteral(" - (") + version + QLatin1Char(')');
  };
  // A version is added as "name - (version)"; without one only the name is used. A missing class
  // name becomes "Unknown exception type".
  QString text = named(mainModule, mainVersion) + named(failingModule, failingVersion) +
                 (className.isEmpty() ? QStringLiteral("Unknown exception type") : className);
  for (const TVigrunStackEntry& e : stack.Entries)
    if (e.Thread == failingThread && !e.Leak && e.Line > 0)
      text += e.Unit + e.Class + e.Procedure + QString::number(e.Line);
  // The text is hashed as its code page 1252 bytes. The checksum is printed as four upper-case
  // hexadecimal digits padded with zeros, so 0x0A3F gives "0A3F".
  return QStringLiteral("%1").arg(Crc16Xmodem(ToCp1252(text)), 4, 16, QLatin1Char('0')).toUpper();
}
