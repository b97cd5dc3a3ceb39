// Binds an edit box or an editable combo box to one field of a data source's dataset. The box shows
// the current record's value (in the field's display format unless the box is the active control);
// a key that changes its text puts the dataset into edit state first; what was typed belongs to the
// record the box showed and is written into that field only when the box is left or a post begins.
// Another record, a re-reading or a cancel drops what was typed.
#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QWidget;
class TCampo;
class TDataSource;

class VinculoDeCampo : public QObject {
 public:
  VinculoDeCampo(QLineEdit* caixa, TDataSource& fonte, const QString& campo);
  VinculoDeCampo(QComboBox* caixa, TDataSource& fonte, const QString& campo);

  // The box became the active control: it shows the value as it is edited.
  void Entrar();
  // The box stops being the active control: what was typed is written into the field. A value the
  // field refuses is reported, stays in the box and stays pending; the result is then false.
  bool Sair();

  // Shows the field's value again, dropping what was typed.
  void Restaurar();
  // The box's text is to be written as if typed (a rule changed it).
  void MarcarDigitado() { digitado_ = true; }
  // Writes what was typed into the field now; raises what the field raises, keeping the text pending.
  void Gravar();
  const QString& NomeDoCampo() const { return campo_; }
  // Whether the key, reaching the box, would change its text.
  bool AlteraOTexto(const QKeyEvent* tecla) const;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  void Conectar();
  TCampo* Campo() const;
  void Mostrar();
  void AoMudarRegistro();
  void AoMudarCampo(int indice);
  void AoDigitar();

  QWidget* caixa_;      // the widget that holds the focus and receives the keys
  QLineEdit* edicao_;   // the text
  bool combo_;
  TDataSource& fonte_;
  QString campo_;
  bool digitado_ = false;
  bool ativo_ = false;           // the box is the active control
  bool registroTrocado_ = false;  // set while a key's edit runs
  bool reenviando_ = false;       // a key is on its way to where the focus went
};
