// The packed form of a cached row: a null map, then each non-null value in as few bytes as it needs.
#pragma once

#include <QByteArray>
#include <vector>

#include "campo.h"

// Texts are kept as their code page 1252 bytes, decimals as their 64-bit units, dates and times
// as Firebird's own day and tick counts; a row is decoded only when it becomes current.
QByteArray CompactarRegistro(const std::vector<DefinicaoCampo>& campos, const std::vector<ValorCampo>& valores);
std::vector<ValorCampo> ExpandirRegistro(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto);

// One value of a packed row, without decoding the others' texts.
ValorCampo ValorDoRegistro(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto, int indice);

// The code page 1252 bytes of a text value of a packed row (empty for null), for ordering.
QByteArray BytesDoTexto(const std::vector<DefinicaoCampo>& campos, const QByteArray& compacto, int indice);

// The server's order of two code page 1252 texts: byte by byte, the shorter one padded with blanks
// (so "ab" and "ab " are equal, and "ab\t" sorts before "ab"). Negative, zero or positive.
int CompararComoServidor(const QByteArray& a, const QByteArray& b);

// Appends a row read from Firebird's output message straight into packed form.
class CompactadorDeLinhas {
 public:
  explicit CompactadorDeLinhas(const std::vector<DefinicaoCampo>& campos) : campos_(campos) {}
  void Iniciar();
  void Nulo();
  void Texto(const char* bytes, int tamanho);
  void Inteiro(std::int64_t valor);
  void Flutuante(double valor);
  void Data(std::int32_t dia);
  void Hora(std::uint32_t tique);
  void DataHora(std::int32_t dia, std::uint32_t tique);
  void Objeto(const QByteArray& bytes);
  void Logico(bool valor);
  QByteArray Terminar();

 private:
  const std::vector<DefinicaoCampo>& campos_;
  QByteArray saida_;
  int campo_ = 0;
};
