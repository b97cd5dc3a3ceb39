// Packing and unpacking rows; the layout follows the fields' types, so no per-value tag is stored.
#include "registro_compacto.h"

#include <algorithm>

#include <cstring>

#include "comum/texto_1252.h"

namespace {

// Day 0 of the server's date numbering; a packed date is the count of days from it, e.g.
// 2000-01-01 is day 51544.
const QDate kDiaZeroFirebird(1858, 11, 17);
// A packed time counts tenths of a millisecond: 12:00 is 43,200,000 ms, so 432,000,000 tiques.
constexpr std::int64_t kTiquesPorMs = 10;

// Copies the value's in-memory bytes, so rows are in this machine's byte order; Ler reads them
// back through memcpy, which does not need aligned positions.
template <typename T>
void Acrescentar(QByteArray& saida, T valor) {
  saida.append(reinterpret_cast<const char*>(&valor), sizeof valor);
}

template <typename T>
T Ler(const char*& p) {
  T valor;
  std::memcpy(&valor, p, sizeof valor);
  p += sizeof valor;
  return valor;
}

// One bit per field, rounded up: 9 fields take 2 bytes.
int BytesDoMapa(size_t campos) { return static_cast<int>((campos + 7) / 8); }

// A set bit means null; field 10 is bit 2 of byte 1.
bool EhNuloNoMapa(const QByteArray& compacto, int indice) {
  return (static_cast<unsigned char>(compacto[indice / 8]) >> (indice % 8)) & 1;
}

QDate DataDoDia(std::int32_t dia) { return kDiaZeroFirebird.addDays(dia); }
// Dividing by 10 drops anything below a millisecond.
QTime HoraDoTique(std::uint32_t tique) { return QTime::fromMSecsSinceStartOfDay(static_cast<int>(tique / kTiquesPorMs)); }

// Moves past one non-null value of the given type.
void Pular(const DefinicaoCampo& def, const char*& p) {
  // The sizes here must match what the packer writes: texts have a 2-byte length, objects a 4-byte
  // one, a decimal is stored as its 8-byte integer units, and a date-time is a 4-byte day plus a
  // 4-byte tique.
  switch (def.tipo) {
    case TipoCampo::Texto: {
      const auto n = Ler<std::uint16_t>(p);
      p += n;
      break;
    }
    case TipoCampo::Objeto: {
      const auto n = Ler<std::uint32_t>(p);
      p += n;
      break;
    }
    case TipoCampo::Decimal:
    case TipoCampo::Inteiro:
    case TipoCampo::Flutuante:
    case TipoCampo::DataHora: p += 8; break;
    case TipoCampo::Data:
    case TipoCampo::Hora: p += 4; break;
    case TipoCampo::Logico: p += 1; break;
  }
}

ValorCampo LerValor(const DefinicaoCampo& def, const char*& p) {
  switch (def.tipo) {
    case TipoCampo::Texto: {
      const auto n = Ler<std::uint16_t>(p);
      // The bytes are not copied; the decoded text owns its own data.
      QString texto = DeCp1252(QByteArray::fromRawData(p, n));
      p += n;
      return texto;
    }
    case TipoCampo::Objeto: {
      const auto n = Ler<std::uint32_t>(p);
      QByteArray bytes(p, n);
      p += n;
      return bytes;
    }
    case TipoCampo::Decimal: return DecimalExato(Ler<std::int64_t>(p), def.casas);
    case TipoCampo::Inteiro: return Ler<std::int64_t>(p);
    case TipoCampo::Flutuante: return Ler<double>(p);
    case TipoCampo::Data: return DataDoDia(Ler<std::int32_t>(p));
    case TipoCampo::Hora: return HoraDoTique(Ler<std::uint32_t>(p));
    case TipoCampo::DataHora: {
      const auto dia = Ler<std::int32_t>(p);
      const auto tique = Ler<std::uint32_t>(p);
      // The value is read back as UTC, whatever the zone of the value that was packed.
      return QDateTime(DataDoDia(dia), HoraDoTique(tique), Qt::UTC);
    }
    case TipoCampo::Logico: return Ler<char>(p) != 0;
  }
  // Falls back to the null value.
  return std::monostate{};
}

// Position of the value of field `indice`, or nullptr when it is null.
const char* PosicaoDoValor(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto, int indice) {
  // Nulls take no bytes, so the walk skips only the earlier non-null values. Example: Inteiro, a
  // null Texto, then Logico puts the Logico at 1 map byte + 8.
  if (EhNuloNoMapa(compacto, indice)) return nullptr;
  const char* p = compacto.constData() + BytesDoMapa(campos.size());
  for (int i = 0; i < indice; ++i)
    if (!EhNuloNoMapa(compacto, i)) Pular(campos[i], p);
  return p;
}

}  // namespace

// Must run before each row. The map starts all zero (no nulls) and `campo_` counts fields, so
// exactly one call per field, in field order, must follow.
void CompactadorDeLinhas::Iniciar() {
  saida_.clear();
  saida_.fill('\0', BytesDoMapa(campos_.size()));
  campo_ = 0;
}

void CompactadorDeLinhas::Nulo() {
  saida_[campo_ / 8] = static_cast<char>(saida_[campo_ / 8] | (1 << (campo_ % 8)));
  ++campo_;
}

void CompactadorDeLinhas::Texto(const char* bytes, int tamanho) {
  // A 2-byte length, then the bytes, with no terminator.
  Acrescentar(saida_, static_cast<std::uint16_t>(tamanho));
  saida_.append(bytes, tamanho);
  ++campo_;
}

void CompactadorDeLinhas::Inteiro(std::int64_t valor) {
  Acrescentar(saida_, valor);
  ++campo_;
}

void CompactadorDeLinhas::Flutuante(double valor) {
  Acrescentar(saida_, valor);
  ++campo_;
}

void CompactadorDeLinhas::Data(std::int32_t dia) {
  Acrescentar(saida_, dia);
  ++campo_;
}

void CompactadorDeLinhas::Hora(std::uint32_t tique) {
  Acrescentar(saida_, tique);
  ++campo_;
}

void CompactadorDeLinhas::DataHora(std::int32_t dia, std::uint32_t tique) {
  Acrescentar(saida_, dia);
  Acrescentar(saida_, tique);
  ++campo_;
}

void CompactadorDeLinhas::Objeto(const QByteArray& bytes) {
  // A 4-byte length, then the bytes.
  Acrescentar(saida_, static_cast<std::uint32_t>(bytes.size()));
  saida_.append(bytes);
  ++campo_;
}

void CompactadorDeLinhas::Logico(bool valor) {
  saida_.append(valor ? '\1' : '\0');
  ++campo_;
}

QByteArray CompactadorDeLinhas::Terminar() {
  // The row is copied and its spare capacity released before it goes to the cache; `saida_` is
  // left as it is until the next Iniciar.
  QByteArray linha = saida_;
  linha.squeeze();
  return linha;
}

// Each value must hold the alternative matching its field's type, or std::get throws
// std::bad_variant_access; texts are converted to code page 1252 before packing.
QByteArray CompactarRegistro(const std::vector<DefinicaoCampo>& campos, const std::vector<ValorCampo>& valores) {
  CompactadorDeLinhas compactador(campos);
  compactador.Iniciar();
  for (size_t i = 0; i < campos.size(); ++i) {
    const ValorCampo& v = valores[i];
    if (EhNulo(v)) {
      compactador.Nulo();
      continue;
    }
    switch (campos[i].tipo) {
      case TipoCampo::Texto: {
        const QByteArray bytes = ParaCp1252(std::get<QString>(v));
        compactador.Texto(bytes.constData(), static_cast<int>(bytes.size()));
        break;
      }
      case TipoCampo::Objeto: compactador.Objeto(std::get<QByteArray>(v)); break;
      case TipoCampo::Decimal: compactador.Inteiro(std::get<DecimalExato>(v).unidades()); break;
      case TipoCampo::Inteiro: compactador.Inteiro(std::get<std::int64_t>(v)); break;
      case TipoCampo::Flutuante: compactador.Flutuante(std::get<double>(v)); break;
      // Dates before day 0 give negative counts.
      case TipoCampo::Data: compactador.Data(static_cast<std::int32_t>(kDiaZeroFirebird.daysTo(std::get<QDate>(v)))); break;
      case TipoCampo::Hora:
        compactador.Hora(static_cast<std::uint32_t>(std::get<QTime>(v).msecsSinceStartOfDay() * kTiquesPorMs));
        break;
      case TipoCampo::DataHora: {
        const QDateTime& t = std::get<QDateTime>(v);
        compactador.DataHora(static_cast<std::int32_t>(kDiaZeroFirebird.daysTo(t.date())),
                             static_cast<std::uint32_t>(t.time().msecsSinceStartOfDay() * kTiquesPorMs));
        break;
      }
      case TipoCampo::Logico: compactador.Logico(std::get<bool>(v)); break;
    }
  }
  return compactador.Terminar();
}

// One forward pass over the row, unlike ValorDoRegistro, which walks from the start for each
// field; null fields stay default-built (null).
std::vector<ValorCampo> ExpandirRegistro(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto) {
  std::vector<ValorCampo> valores(campos.size());
  const char* p = compacto.constData() + BytesDoMapa(campos.size());
  for (size_t i = 0; i < campos.size(); ++i)
    if (!EhNuloNoMapa(compacto, static_cast<int>(i))) valores[i] = LerValor(campos[i], p);
  return valores;
}

ValorCampo ValorDoRegistro(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto, int indice) {
  const char* p = PosicaoDoValor(campos, compacto, indice);
  if (!p) return std::monostate{};
  return LerValor(campos[indice], p);
}

// The raw code page 1252 bytes of a text field, not decoded, and empty when null; meant only for
// Texto fields, since it reads a 2-byte length.
QByteArray BytesDoTexto(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto, int indice) {
  const char* p = PosicaoDoValor(campos, compacto, indice);
  if (!p) return {};
  const auto n = Ler<std::uint16_t>(p);
  return QByteArray(p, n);
}

// The shorter side is padded with spaces and bytes compare unsigned, so "AB" equals "AB  ", and
// "AB" is less than "AB!" because the space (32) is below "!" (33). The result is -1, 0 or 1.
int CompararComoServidor(const QByteArray& a, const QByteArray& b) {
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto cb = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}
