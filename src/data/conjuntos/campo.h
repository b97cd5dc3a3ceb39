// A typed field of a client dataset: the current record's value read and written by name.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include "data/firebird/valor_campo.h"

class TClientDataSet;

enum class TipoCampo { Texto, Decimal, Flutuante, Inteiro, Data, Hora, DataHora, Objeto, Logico };

struct DefinicaoCampo {
  QString nome;
  TipoCampo tipo = TipoCampo::Texto;
  int tamanho = 0;  // characters of a text field
  int casas = 0;    // digits after the point of a decimal field
  bool obrigatorio = false;
  bool chave = false;
  QString formatoExibicao;  // such as "#,###,##0.00"
  QString mascaraEdicao;    // such as "!99/99/00;1;_"
};

class TCampo {
 public:
  TCampo(TClientDataSet& dataset, int indice, DefinicaoCampo definicao);

  const QString& FieldName() const { return def_.nome; }
  const DefinicaoCampo& Definicao() const { return def_; }
  DefinicaoCampo& Definicao() { return def_; }
  int Indice() const { return indice_; }

  bool IsNull() const;
  ValorCampo Valor() const;
  QString AsString() const;
  double AsFloat() const;
  int AsInteger() const;
  QDate AsDate() const;
  QDateTime AsDateTime() const;
  DecimalExato AsDecimal() const;

  // The value as bound boxes show it: the display format with the workstation's separators.
  QString DisplayText() const;
  // The value as it is edited: no grouping, the workstation's decimal separator.
  QString EditText() const;

  // Writes are refused outside the insert and edit states; a text is converted to the field's
  // type (EConvertError when it cannot be) and cut to a text field's capacity; the empty text
  // makes a non-text field null.
  void SetString(const QString& texto);
  void SetFloat(double valor);
  void SetInteger(int valor);
  void SetDate(const QDate& data);
  void SetDecimal(const DecimalExato& valor);
  void Clear();
  void SetValor(const ValorCampo& valor);

 private:
  template <typename T>
  T ComoTipo(TipoCampo tipo) const;

  TClientDataSet& dataset_;
  int indice_;
  DefinicaoCampo def_;
};

// A value as text without a format (the workstation's decimal separator), and as bound boxes and
// grids show it: the field's display format with the workstation's separators.
QString TextoDoValor(const ValorCampo& valor);
QString TextoDeExibicao(const DefinicaoCampo& def, const ValorCampo& valor);

// The value converted to the field's type; raises EConvertError.
ValorCampo ConverterParaCampo(const DefinicaoCampo& def, const ValorCampo& valor);

// A number formatted with a display format ("#,###,##0.00") and the given separators.
QString FormatarNumero(const QString& digitos, const QString& formato, QChar separadorMilhar, QChar separadorDecimal);
