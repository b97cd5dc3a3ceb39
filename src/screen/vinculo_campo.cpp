// Text typed into a bound box stays in the box until the post takes it, as the suite's screens do.
#include "vinculo_campo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

#include "shell/texto_1252.h"

#include "data/conjuntos/data_source.h"

namespace {

// Refuses, as they are typed or pasted, characters that code page 1252 cannot hold.
class ValidadorCp1252 : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& texto, int&) const override {
    for (QChar c : texto)
      if (!CabeEmCp1252(c)) return Invalid;
    return Acceptable;
  }
};

}  // namespace

VinculoDeCampo::VinculoDeCampo(QLineEdit* caixa, TDataSource& fonte, const QString& campo)
    : QObject(caixa), edicao_(caixa), fonte_(fonte), campo_(campo) {
  Conectar();
}

VinculoDeCampo::VinculoDeCampo(QComboBox* caixa, TDataSource& fonte, const QString& campo)
    : QObject(caixa), edicao_(caixa->lineEdit()), fonte_(fonte), campo_(campo) {
  Conectar();
  connect(caixa, &QComboBox::activated, this, [this] { AoDigitar(); });
}

void VinculoDeCampo::Conectar() {
  connect(&fonte_, &TDataSource::DadosMudaram, this, &VinculoDeCampo::Mostrar);
  connect(&fonte_, &TDataSource::EstadoMudou, this, &VinculoDeCampo::Mostrar);
  connect(&fonte_, &TDataSource::AtualizarRegistro, this, &VinculoDeCampo::Gravar);
  connect(edicao_, &QLineEdit::textEdited, this, &VinculoDeCampo::AoDigitar);
  edicao_->setValidator(new ValidadorCp1252(edicao_));
  Mostrar();
}

TCampo* VinculoDeCampo::Campo() const {
  TClientDataSet* dataset = fonte_.DataSet;
  return dataset->Active() ? dataset->FindField(campo_) : nullptr;
}

void VinculoDeCampo::Mostrar() {
  if (digitado_) return;
  TCampo* campo = Campo();
  if (!campo) {
    edicao_->clear();
    return;
  }
  const bool editando = fonte_.DataSet->State() == EstadoDataSet::Edicao || fonte_.DataSet->State() == EstadoDataSet::Insercao;
  if (campo->Definicao().tipo == TipoCampo::Texto && campo->Definicao().tamanho > 0)
    edicao_->setMaxLength(campo->Definicao().tamanho);
  edicao_->setText(editando ? campo->EditText() : campo->DisplayText());
}

void VinculoDeCampo::Restaurar() {
  digitado_ = false;
  Mostrar();
}

void VinculoDeCampo::AoDigitar() {
  TClientDataSet* dataset = fonte_.DataSet;
  if (!dataset->Active()) return;
  digitado_ = true;
  if (dataset->State() == EstadoDataSet::Navegacao) dataset->Edit();
}

void VinculoDeCampo::Gravar() {
  if (!digitado_) return;
  TCampo* campo = Campo();
  const QString texto = edicao_->text();
  digitado_ = false;
  if (campo) campo->SetString(texto);
}
