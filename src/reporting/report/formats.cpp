// Formats of the report, fixed in English whatever the workstation's language.
#include "formats.h"

#include <QTimeZone>

namespace {

// dayOfWeek runs from 1 for Monday to 7 for Sunday, and month runs from 1 to 12, hence the "- 1"
// when indexing.
const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// An "s" is added only for n > 1, so 0 and 1 stay singular: "0 second", "1 day", "2 hours".
QString Unit(qint64 n, const char* word) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(word) + (n > 1 ? QStringLiteral("s") : QString());
}

}  // namespace

// The hours are padded to two digits and "00" is appended: -3 gives "-0300", 10 gives "+1000", and
// 0 gives "+0000".
QString TimeZoneOffset(int hours) {
  QString sign = hours < 0 ? QStringLiteral("-") : QStringLiteral("+");
  QString digits = QString::number(qAbs(hours));
  if (digits.size() == 1) digits.prepend(QLatin1Char('0'));
  return sign + digits + QStringLiteral("00");
}

QString ReportDate(const QDateTime& local) {
  const QDate d = local.date();
  const QTime t = local.time();
  // Integer division truncates, so a +5:30 offset (19800 s) becomes 5 and is written "+0500"; the
  // minutes of such zones are lost.
  const int offsetHours = local.offsetFromUtc() / 3600;
  return QStringLiteral("%1, %2 %3 %4 %5:%6:%7 %8")
      .arg(QLatin1String(kDays[d.dayOfWeek() - 1]))
      .arg(d.day())
      .arg(QLatin1String(kMonths[d.month() - 1]))
      .arg(d.year())
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'))
      .arg(t.second(), 2, 10, QLatin1Char('0'))
      .arg(TimeZoneOffset(offsetHours));
}

// For example, 90061 s gives "1 day, 1 hour, 1 minute, 1 second", and 86405 s gives "1 day, 5
// seconds". The seconds always appear, and a negative span counts as 0.
QString Duration(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  const qint64 days = seconds / 86400;
  const qint64 hours = seconds / 3600 % 24;
  const qint64 minutes = seconds / 60 % 60;
  QString text;
  if (days) text += Unit(days, "day") + QStringLiteral(", ");
  if (hours) text += Unit(hours, "hour") + QStringLiteral(", ");
  if (minutes) text += Unit(minutes, "minute") + QStringLiteral(", ");
  return text + Unit(seconds % 60, "second");
}

QString NormaliseLineBreaks(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\r')) {
      out += QStringLiteral("\r\n");
      // An existing CR LF pair is kept as a single break: the LF after the CR is skipped, so
      // "a\rb\r\nc" becomes "a\r\nb\r\nc".
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
    } else if (c == QLatin1Char('\n')) {
      out += QStringLiteral("\r\n");
    } else {
      out += c;
    }
  }
  return out;
}

QString ReportMessage(const QString& message, bool isException) {
  if (!isException) return QStringLiteral("Unknown error message.");
  QString text;
  // Tabs and other characters below 32 are dropped. An empty message ends up as ".".
  for (QChar c : message)
    if (c.unicode() >= 32 || c == QLatin1Char('\r') || c == QLatin1Char('\n')) text += c;
  if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  return text;
}
