// Text form of the values, used for parameters and for reading a field as text.
#include "valor_campo.h"

#include "comum/texto_1252.h"

// Each alternative of ValorCampo has one overload, so std::visit covers them all.
QString ValorComoTexto(const ValorCampo& v) {
  struct Visitante {
    QString operator()(std::monostate) const { return {}; }
    QString operator()(const QString& s) const { return s; }
    QString operator()(const DecimalExato& d) const { return d.ParaTexto(); }
    // Seventeen significant digits let the text parse back to the same double.
    QString operator()(double d) const { return QString::number(d, 'g', 17); }
    QString operator()(std::int64_t i) const { return QString::number(i); }
    QString operator()(const QDate& d) const { return d.toString(Qt::ISODate); }
    QString operator()(const QTime& t) const { return t.toString(QStringLiteral("HH:mm:ss.zzz")); }
    QString operator()(const QDateTime& t) const { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }
    // Bytes are turned into text through DeCp1252.
    QString operator()(const QByteArray& b) const { return DeCp1252(b); }
    QString operator()(bool b) const { return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }
  };
  return std::visit(Visitante{}, v);
}
