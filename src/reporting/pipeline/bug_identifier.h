// The bug identifier: a CRC-16/XMODEM over what makes a failure the same failure.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "vigrunlog/TVigrunStackList.h"

std::uint16_t Crc16Xmodem(const QByteArray& bytes);

// Four upper-case hexadecimal digits.
QString BugIdentifier(const QString& mainModule, const QString& mainVersion, const QString& failingModule,
                      const QString& failingVersion, const QString& className, const TVigrunStackList& stack,
                      std::uint32_t failingThread);
