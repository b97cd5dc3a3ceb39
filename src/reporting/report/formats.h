// The report's formats: dates with their time-zone offset, durations, exception messages.
#pragma once

#include <QDateTime>
#include <QString>

// "Sat, 12 Dec 2026 17:40:05 +0100": English names, the local time and its offset from UTC.
QString ReportDate(const QDateTime& local);

// The whole hours between local and universal time as the report writes them: +0100, -0300, +1000.
QString TimeZoneOffset(int hours);

// "1 day, 5 seconds", "2 hours, 0 second": days, hours and minutes only when not zero.
QString Duration(qint64 seconds);

// The exception's message as the report shows it: control characters other than CR and LF
// removed, a final "." added when missing; "Unknown error message." for what is no exception.
QString ReportMessage(const QString& message, bool isException);

// A lone CR or LF becomes CR LF.
QString NormaliseLineBreaks(const QString& text);
