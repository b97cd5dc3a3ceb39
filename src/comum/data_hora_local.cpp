// The separators are those of the workstation's short formats, as the suite's programs use them.
#include "data_hora_local.h"

#include <QLocale>

namespace {

// The first character of a format that is neither a letter nor a blank: "/" of "dd/MM/yyyy", "." of
// "dd.MM.yy"; the fallback when the format has none.
QChar SeparadorDoFormato(const QString& formato, QChar padrao) {
  for (QChar c : formato)
    if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\'')) return c;
  return padrao;
}

}  // namespace

QString DataCurta(const QDate& data) {
  const QChar s = SeparadorDoFormato(QLocale().dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
  return data.toString(QStringLiteral("dd%1MM%1yy").arg(s));
}

QString HoraCompleta(const QTime& hora) {
  const QChar s = SeparadorDoFormato(QLocale().timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
  return hora.toString(QStringLiteral("HH%1mm%1ss").arg(s));
}
