// Binds an edit box or an editable combo box to one field of a data source's dataset: the box shows
// the current record's value, typing puts the dataset into edit state, and a post takes the typed text.
#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class TCampo;
class TDataSource;

class VinculoDeCampo : public QObject {
 public:
  VinculoDeCampo(QLineEdit* caixa, TDataSource& fonte, const QString& campo);
  VinculoDeCampo(QComboBox* caixa, TDataSource& fonte, const QString& campo);

  // Shows the field's stored value again, dropping what was typed.
  void Restaurar();
  // The box's text is to be taken by the next post, as if typed.
  void MarcarDigitado() { digitado_ = true; }
  // Writes what was typed into the field now.
  void Gravar();
  const QString& NomeDoCampo() const { return campo_; }

 private:
  void Conectar();
  TCampo* Campo() const;
  void Mostrar();
  void AoDigitar();

  QLineEdit* edicao_;
  TDataSource& fonte_;
  QString campo_;
  bool digitado_ = false;
};
