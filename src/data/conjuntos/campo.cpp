// Field conversions: exact for decimals, the workstation's separators for what the user sees.
#include "campo.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "client_dataset.h"
#include "comum/erros.h"
#include "comum/texto_1252.h"

namespace {

// Read again at each call, so a default locale the program sets later takes effect on the next
// conversion.
QLocale Local() { return QLocale(); }  // the workstation's locale unless the program sets another

// A pasted page of text is named by its beginning: the message must stay readable.
[[noreturn]] void Recusar(const DefinicaoCampo& def, const QString& texto) {
  // A 100-character text, for example, shows its first 40 characters followed by an ellipsis.
  constexpr int kMostrados = 40;
  const QString mostrado = texto.size() > kMostrados ? texto.left(kMostrados) + QStringLiteral("…") : texto;
  throw EConvertError(QStringLiteral("'%1' não é um valor válido para o campo %2").arg(mostrado, def.nome));
}

// A number as the workstation writes it, in the canonical form "-1234.5" (or "1.5e+21" when an
// exponent is allowed): an optional sign, digits whose groups of three may be parted by the locale's
// group separator, the locale's decimal separator and digits. Empty when the text is not such a
// number: a separator out of place never makes another number of it.
QString TextoNumerico(const QString& texto, bool comExpoente) {
  const QString t = texto.trimmed();
  // Only the first character of each separator is used.
  const QChar grupo = Local().groupSeparator().at(0);
  const QChar decimal = Local().decimalPoint().at(0);
  auto digito = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  qsizetype i = 0;
  QString numero;
  if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
    if (t[i] == QLatin1Char('-')) numero += QLatin1Char('-');
    ++i;
  }
  QString inteira;
  int desdeOGrupo = 0;
  bool agrupada = false;
  for (; i < t.size(); ++i) {
    if (digito(t[i])) {
      inteira += t[i];
      ++desdeOGrupo;
      continue;
    }
    // A group separator equal to the decimal point is never treated as grouping; any other
    // non-digit ends the integer part.
    if (t[i] != grupo || grupo == decimal) break;
    // The first group may have 1 to 3 digits and each later one exactly 3: with '.' grouping and
    // ',' decimal, "12.345.678" passes, while "1234.567" and ".5" are refused here.
    if (inteira.isEmpty() || desdeOGrupo > 3 || (agrupada && desdeOGrupo != 3)) return {};
    agrupada = true;
    desdeOGrupo = 0;
  }
  // The last group must also be complete, so "1.23,4" is refused rather than read as some other
  // number.
  if (agrupada && desdeOGrupo != 3) return {};
  QString fracao;
  if (i < t.size() && t[i] == decimal) {
    for (++i; i < t.size() && digito(t[i]); ++i) fracao += t[i];
  }
  // A lone sign or separator is not a number; a missing integer part becomes 0, so ",5" with a ','
  // decimal gives "0.5".
  if (inteira.isEmpty() && fracao.isEmpty()) return {};
  numero += (inteira.isEmpty() ? QStringLiteral("0") : inteira);
  if (!fracao.isEmpty()) numero += QLatin1Char('.') + fracao;
  // The exponent is copied as written, so "1,5e3" becomes "1.5e3"; an 'e' with no digits after it
  // refuses the whole text.
  if (comExpoente && i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    numero += QLatin1Char('e');
    ++i;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) numero += t[i++];
    const qsizetype inicio = i;
    for (; i < t.size() && digito(t[i]); ++i) numero += t[i];
    if (i == inicio) return {};
  }
  // Anything left after the number, such as a unit or a second decimal separator, refuses the
  // text.
  return i == t.size() ? numero : QString();
}

QDate TextoParaData(const DefinicaoCampo& def, const QString& texto) {
  // The formats are tried in this order and the first that yields a valid date wins; a date read
  // with the two-digit year format that falls before 1950 is moved a century on.
  for (const char* formato : {"dd/MM/yyyy", "dd/MM/yy", "yyyy-MM-dd", "dd.MM.yyyy"}) {
    QDate data = QDate::fromString(texto.trimmed(), QLatin1String(formato));
    if (!data.isValid()) continue;
    if (QLatin1String(formato) == QLatin1String("dd/MM/yy") && data.year() < 1950) data = data.addYears(100);
    return data;
  }
  // Recusar never returns, so a text that matches no format always raises EConvertError.
  Recusar(def, texto);
}

// The decimal rounded (half away from zero) to `casas` digits after the point, as "-1234.57".
QString DecimalArredondado(const DecimalExato& d, int casas) {
  if (casas >= d.casas()) return d.ComCasas(casas).ParaTexto();
  std::int64_t divisor = 1;
  // With 12345678 units at 4 places rounded to 2: divisor 100, q 123456, r 78, and 2×78 ≥ 100
  // gives 123457, "1234.57". For -12345678, integer division truncates toward zero, so q is
  // -123456, r is -78, and q moves to -123457.
  for (int i = casas; i < d.casas(); ++i) divisor *= 10;
  std::int64_t q = d.unidades() / divisor;
  const std::int64_t r = d.unidades() % divisor;
  // Exactly half rounds away from zero: with divisor 10, a remainder of 5 gives 2×5 = 10 ≥ 10.
  if (2 * (r < 0 ? -r : r) >= divisor) q += d.unidades() < 0 ? -1 : 1;
  return DecimalExato(q, casas).ParaTexto();
}

QString SemZerosFinais(QString texto) {
  // A text without a point is returned untouched, so the zeros of "100" survive.
  if (!texto.contains(QLatin1Char('.'))) return texto;
  while (texto.endsWith(QLatin1Char('0'))) texto.chop(1);
  if (texto.endsWith(QLatin1Char('.'))) texto.chop(1);
  return texto;
}

// Counts placeholders after the first '.': with '0' as the digit it gives the minimum places
// ("#,##0.0#" gives 1), with '#' the maximum ("#,##0.0#" gives 2).
int CasasDoFormato(const QString& formato, QChar digito) {
  const qsizetype ponto = formato.indexOf(QLatin1Char('.'));
  if (ponto < 0) return 0;
  int n = 0;
  for (qsizetype i = ponto + 1; i < formato.size(); ++i)
    if (formato[i] == QLatin1Char('0') || (digito == QLatin1Char('#') && formato[i] == QLatin1Char('#'))) ++n;
  return n;
}

}  // namespace

// With digits "-1234.50", format "#,###,##0.00", '.' grouping and ',' decimal: the fraction keeps
// "50" because two places are required, one '0' before the point allows "1234", the comma in the
// format groups it as "1.234", and the result is "-1.234,50".
QString FormatarNumero(const QString& digitos, const QString& formato, QChar separadorMilhar, QChar separadorDecimal) {
  QString texto = digitos;
  const bool negativo = texto.startsWith(QLatin1Char('-'));
  if (negativo) texto.remove(0, 1);
  QString inteira = texto.section(QLatin1Char('.'), 0, 0);
  QString fracao = texto.section(QLatin1Char('.'), 1);
  const int casasMinimas = CasasDoFormato(formato, QLatin1Char('0'));
  while (fracao.size() > casasMinimas && fracao.endsWith(QLatin1Char('0'))) fracao.chop(1);
  const QString parteInteira = formato.section(QLatin1Char('.'), 0, 0);
  const int digitosMinimos = static_cast<int>(parteInteira.count(QLatin1Char('0')));
  while (inteira.size() > 1 && inteira.startsWith(QLatin1Char('0')) && inteira.size() > digitosMinimos) inteira.remove(0, 1);
  if (digitosMinimos == 0 && inteira == QLatin1String("0")) inteira.clear();
  while (inteira.size() < digitosMinimos) inteira.prepend(QLatin1Char('0'));
  if (parteInteira.contains(QLatin1Char(',')))
    for (qsizetype i = inteira.size() - 3; i > 0; i -= 3) inteira.insert(i, separadorMilhar);
  // A value that shows only zeros loses its minus sign: a float -0.001 at 2 places arrives as
  // "-0.00" and shows as "0,00".
  const bool zero = !inteira.contains(QRegularExpression(QStringLiteral("[1-9]"))) && !fracao.contains(QRegularExpression(QStringLiteral("[1-9]")));
  QString resultado = (negativo && !zero) ? QStringLiteral("-") : QString();
  resultado += inteira;
  if (!fracao.isEmpty()) resultado += separadorDecimal + fracao;
  return resultado;
}

QString TextoDoValor(const ValorCampo& v) {
  if (const auto* d = std::get_if<DecimalExato>(&v))
    return SemZerosFinais(d->ParaTexto()).replace(QLatin1Char('.'), Local().decimalPoint());
  if (const auto* f = std::get_if<double>(&v))
    return QString::number(*f, 'g', 15).replace(QLatin1Char('.'), Local().decimalPoint());
  if (const auto* d = std::get_if<QDate>(&v)) return d->toString(QStringLiteral("dd/MM/yyyy"));
  if (const auto* t = std::get_if<QDateTime>(&v)) return t->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  return ValorComoTexto(v);
}

QString TextoDeExibicao(const DefinicaoCampo& def, const ValorCampo& v) {
  if (EhNulo(v)) return QString();
  if (def.formatoExibicao.isEmpty()) return TextoDoValor(v);
  // The format's maximum places, counting '#' too, set the rounding; FormatarNumero then trims
  // down to the minimum, so "#,##0.0#" shows one or two places.
  const int casas = CasasDoFormato(def.formatoExibicao, QLatin1Char('#'));
  QString digitos;
  if (const auto* d = std::get_if<DecimalExato>(&v)) {
    digitos = DecimalArredondado(*d, casas);
  } else {
    // Any other value is first converted as a float, so a kind with no float conversion, such as a
    // date, raises EConvertError here.
    DefinicaoCampo flutuante = def;
    flutuante.tipo = TipoCampo::Flutuante;
    digitos = QString::number(std::get<double>(ConverterParaCampo(flutuante, v)), 'f', casas);
  }
  return FormatarNumero(digitos, def.formatoExibicao, Local().groupSeparator().at(0), Local().decimalPoint().at(0));
}

ValorCampo ConverterParaCampo(const DefinicaoCampo& def, const ValorCampo& valor) {
  // Null passes through for every type; an empty text is null for every type but text, so emptying
  // a box clears a numeric or date field.
  if (EhNulo(valor)) return valor;
  const QString* texto = std::get_if<QString>(&valor);
  if (texto && texto->isEmpty() && def.tipo != TipoCampo::Texto) return std::monostate{};
  switch (def.tipo) {
    case TipoCampo::Texto: {
      const QString t = ValorComoTexto(valor);
      // A size of 0 means no limit; a longer text is cut to the size, never refused.
      return def.tamanho > 0 ? t.left(def.tamanho) : t;
    }
    case TipoCampo::Decimal: {
      // A decimal with more places is rounded half away from zero, a float is rounded by
      // QString::number to the field's places, and an integer is brought to the field's places.
      if (const auto* d = std::get_if<DecimalExato>(&valor)) return DecimalExato::DeTexto(DecimalArredondado(*d, def.casas), def.casas);
      if (const auto* f = std::get_if<double>(&valor)) return DecimalExato::DeTexto(QString::number(*f, 'f', def.casas), def.casas);
      if (const auto* i = std::get_if<std::int64_t>(&valor)) return DecimalExato(*i, 0).ComCasas(def.casas);
      if (texto) {
        // With '.' grouping and ',' decimal, "1.234,56" becomes "1234.56" before DeTexto; an
        // EConvertError from DeTexto is replaced by one that names the field and shows the typed
        // text.
        const QString numero = TextoNumerico(*texto, false);
        if (numero.isEmpty()) Recusar(def, *texto);
        try {
          return DecimalExato::DeTexto(numero, def.casas);
        } catch (const EConvertError&) {
          Recusar(def, *texto);
        }
      }
      break;
    }
    case TipoCampo::Flutuante: {
      if (const auto* f = std::get_if<double>(&valor)) return *f;
      if (const auto* d = std::get_if<DecimalExato>(&valor)) return d->ParaDouble();
      if (const auto* i = std::get_if<std::int64_t>(&valor)) return static_cast<double>(*i);
      if (texto) {
        bool ok = false;
        // A text that is not a number in the locale's form, or that does not give a finite value,
        // is refused.
        const double f = TextoNumerico(*texto, true).toDouble(&ok);
        if (!ok || !std::isfinite(f)) Recusar(def, *texto);
        return f;
      }
      break;
    }
    case TipoCampo::Inteiro: {
      if (const auto* i = std::get_if<std::int64_t>(&valor)) return *i;
      // llround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
      if (const auto* f = std::get_if<double>(&valor)) return static_cast<std::int64_t>(std::llround(*f));
      if (const auto* d = std::get_if<DecimalExato>(&valor)) return d->ComCasas(0).unidades();
      if (texto) return static_cast<std::int64_t>(TextoParaInteiro(texto->trimmed()));
      break;
    }
    case TipoCampo::Data: {
      if (const auto* d = std::get_if<QDate>(&valor)) return *d;
      if (const auto* t = std::get_if<QDateTime>(&valor)) return t->date();
      if (texto) return TextoParaData(def, *texto);
      break;
    }
    case TipoCampo::DataHora: {
      if (const auto* t = std::get_if<QDateTime>(&valor)) return *t;
      // A date becomes midnight in UTC; a text is first read as "dd/MM/yyyy HH:mm:ss" and, failing
      // that, as a date at midnight using the date formats, whose failure raises.
      if (const auto* d = std::get_if<QDate>(&valor)) return QDateTime(*d, QTime(0, 0), Qt::UTC);
      if (texto) {
        const QDateTime t = QDateTime::fromString(texto->trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (t.isValid()) return QDateTime(t.date(), t.time(), Qt::UTC);
        return QDateTime(TextoParaData(def, *texto), QTime(0, 0), Qt::UTC);
      }
      break;
    }
    case TipoCampo::Hora: {
      if (const auto* h = std::get_if<QTime>(&valor)) return *h;
      if (texto) {
        const QTime h = QTime::fromString(texto->trimmed(), QStringLiteral("HH:mm:ss"));
        // Only the full "HH:mm:ss" form is accepted, so a text without seconds such as "08:30" is
        // refused.
        if (!h.isValid()) Recusar(def, *texto);
        return h;
      }
      break;
    }
    case TipoCampo::Objeto: {
      if (const auto* b = std::get_if<QByteArray>(&valor)) return *b;
      // Any value other than bytes is stored as its text encoded in code page 1252.
      return ParaCp1252(ValorComoTexto(valor));
    }
    case TipoCampo::Logico: {
      if (const auto* b = std::get_if<bool>(&valor)) return *b;
      // Only "TRUE" in any letter case or an upper-case "S" is true; any other text, "SIM"
      // included, is false.
      if (texto) return texto->compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0 || *texto == QLatin1String("S");
      break;
    }
  }
  // Reached when the value's kind has no conversion to this type, such as a date written to a
  // decimal field.
  Recusar(def, ValorComoTexto(valor));
}

TCampo::TCampo(TClientDataSet& dataset, int indice, DefinicaoCampo definicao)
    : dataset_(dataset), indice_(indice), def_(std::move(definicao)) {}

// Nothing is cached: each read asks the dataset for the current record, so the value follows the
// cursor.
ValorCampo TCampo::Valor() const { return dataset_.ValorAtual(indice_); }
bool TCampo::IsNull() const { return EhNulo(Valor()); }

QString TCampo::AsString() const { return TextoDoValor(Valor()); }

// The current value converted to another type; the type's empty value when null.
template <typename T>
T TCampo::ComoTipo(TipoCampo tipo) const {
  const ValorCampo v = Valor();
  // A null value gives the type's default, 0, 0.0 or an invalid date, instead of an error.
  if (EhNulo(v)) return T{};
  DefinicaoCampo convertida = def_;
  convertida.tipo = tipo;
  return std::get<T>(ConverterParaCampo(convertida, v));
}

double TCampo::AsFloat() const { return ComoTipo<double>(TipoCampo::Flutuante); }
int TCampo::AsInteger() const { return static_cast<int>(ComoTipo<std::int64_t>(TipoCampo::Inteiro)); }
QDate TCampo::AsDate() const { return ComoTipo<QDate>(TipoCampo::Data); }
QDateTime TCampo::AsDateTime() const { return ComoTipo<QDateTime>(TipoCampo::DataHora); }

DecimalExato TCampo::AsDecimal() const {
  const ValorCampo v = Valor();
  // Null reads as zero at the field's places.
  if (EhNulo(v)) return DecimalExato(0, def_.casas);
  DefinicaoCampo decimal = def_;
  decimal.tipo = TipoCampo::Decimal;
  // A field with no places set is read at 8 places, so a float 0.125 comes back as 0.12500000
  // instead of being rounded to 0.
  if (decimal.casas == 0) decimal.casas = 8;
  return std::get<DecimalExato>(ConverterParaCampo(decimal, v));
}

QString TCampo::DisplayText() const { return TextoDeExibicao(def_, Valor()); }

// The edit text has no grouping separators, so TextoNumerico reads it back unchanged when it is
// written again.
QString TCampo::EditText() const { return AsString(); }

// Every setter ends here and hands the raw value to the dataset with this field's index.
void TCampo::SetValor(const ValorCampo& valor) { dataset_.DefinirValorAtual(indice_, valor); }
void TCampo::SetString(const QString& texto) { SetValor(texto); }
void TCampo::SetFloat(double valor) { SetValor(valor); }
void TCampo::SetInteger(int valor) { SetValor(static_cast<std::int64_t>(valor)); }
void TCampo::SetDate(const QDate& data) { SetValor(data); }
void TCampo::SetDecimal(const DecimalExato& valor) { SetValor(valor); }
void TCampo::Clear() { SetValor(std::monostate{}); }
