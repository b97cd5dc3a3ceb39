// The options: their text form, the data block that stores them, and what a damaged block gives.
#include <gtest/gtest.h>

#include <stdexcept>

#include "options/data_block.h"

namespace {

// Options set away from their defaults, including texts with a line break and a bar, must survive
// ToText and FromText; comparing the two text forms checks every field at once, and the checks
// after it look at the escaped fields themselves.
TEST(Options, TheTextFormRoundTripsEveryOptionFilterAndText) {
  TVigrunModuleOptionsEx o;
  o.DialogType = 3;
  o.LogFileName = QStringLiteral("%AppData%/x = y.log");
  o.MaxReports = -1;
  o.RepeatCrashAction = TVigrunActionType::Restart;
  o.ShowItems[5] = false;
  o.Texts[kTextApology] = QStringLiteral("Line one\r\nline two | with a bar");
  o.ClassFilters.push_back({true, QStringLiteral("EConvertError"), TVigrunHandledState::Handled, TVigrunHandlerType::None, 2,
                            TVigrunActionType::Terminate, QStringLiteral("Custom | message")});
  o.LeakFlags = 5;
  const TVigrunModuleOptionsEx back = TVigrunModuleOptionsEx::FromText(o.ToText());
  EXPECT_EQ(back.ToText(), o.ToText());
  EXPECT_EQ(back.Texts[kTextApology], o.Texts[kTextApology]);
  ASSERT_EQ(back.ClassFilters.size(), 1u);
  EXPECT_EQ(back.ClassFilters[0].Message, QStringLiteral("Custom | message"));
  EXPECT_FALSE(back.ShowItems[5]);
}

TEST(Options, ABadLineIsRefusedNamingIt) {
  const char* bad[] = {"DialogType = many", "NoSuchOption = 1", "just words", "ClassFilter = true|E", "ShowItems = 0101"};
  for (const char* line : bad) {
    try {
      // Each bad line follows a comment line, so it is the second line of the text.
      TVigrunModuleOptionsEx::FromText(QStringLiteral("# comment\n") + QString::fromLatin1(line));
      // Reached only if FromText accepted the bad line.
      ADD_FAILURE() << line;
    } catch (const std::runtime_error& e) {
      // The error must carry the line's number, 2.
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("2"))) << e.what();
    }
  }
}

TEST(DataBlock, HoldsTheMagicVersionAndLeakFlagsInPlainAndTheOptionsScrambled) {
  TVigrunModuleOptionsEx o;
  o.LeakFlags = 0x13;
  o.MailAddresses = QStringLiteral("support@quilmora.example");
  const QByteArray block = EncodeDataBlock(o);
  const auto header = ReadBlockHeader(block);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->magic, kVigrunBlockMagic);
  EXPECT_EQ(header->version, kVigrunBlockVersion);
  // Byte 14 holds the leak flags as set, unscrambled.
  EXPECT_EQ(static_cast<unsigned char>(block[14]), 0x13);
  // The address text does not appear in the block, yet decoding gives it back.
  EXPECT_FALSE(block.contains("support@quilmora"));
  EXPECT_EQ(DecodeDataBlock(block).MailAddresses, o.MailAddresses);
  EXPECT_EQ(EffectiveVersion(601), 6010);
  EXPECT_EQ(EffectiveVersion(6021), 6021);
}

TEST(DataBlock, ADamagedBlockIsRefusedWithAReason) {
  const QByteArray good = EncodeDataBlock(TVigrunModuleOptionsEx());
  QByteArray badMagic = good;
  badMagic[0] = 0x11;
  QByteArray badPayload = good;
  // Every byte from offset 20 onward is flipped with 0x5A, leaving the first 20 bytes as they
  // were.
  for (qsizetype i = 20; i < badPayload.size(); ++i) badPayload[i] = static_cast<char>(badPayload[i] ^ 0x5A);
  // Wrong magic, damaged options, a 10-byte block and a block short by 3 bytes each make decoding
  // throw.
  const QByteArray cases[] = {badMagic, badPayload, good.left(10), good.left(good.size() - 3)};
  for (const QByteArray& block : cases) EXPECT_THROW(DecodeDataBlock(block), std::runtime_error);
  // A wrong magic already fails at the header, before any decoding.
  EXPECT_FALSE(ReadBlockHeader(badMagic));
}

}  // namespace
