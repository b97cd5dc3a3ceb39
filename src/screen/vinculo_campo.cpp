// Text typed into a bound box stays in the box until it is left or a post takes it, as the suite's
// screens do; it is never carried into a record the box did not show when it was typed.
#include "vinculo_campo.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

#include "data/conjuntos/data_source.h"
#include "comum/erros.h"
#include "validador_cp1252.h"

VinculoDeCampo::VinculoDeCampo(QLineEdit* caixa, TDataSource& fonte, const QString& campo)
    : QObject(caixa), caixa_(caixa), edicao_(caixa), combo_(false), fonte_(fonte), campo_(campo) {
  Conectar();
}

VinculoDeCampo::VinculoDeCampo(QComboBox* caixa, TDataSource& fonte, const QString& campo)
    : QObject(caixa), caixa_(caixa), edicao_(caixa->lineEdit()), combo_(true), fonte_(fonte), campo_(campo) {
  Conectar();
  // A unit picked from the list is typed text like any other.
  connect(caixa, &QComboBox::activated, this, &VinculoDeCampo::AoDigitar);
}

void VinculoDeCampo::Conectar() {
  connect(&fonte_, &TDataSource::DadosMudaram, this, &VinculoDeCampo::AoMudarRegistro);
  connect(&fonte_, &TDataSource::CampoMudou, this, &VinculoDeCampo::AoMudarCampo);
  connect(&fonte_, &TDataSource::AtualizarRegistro, this, &VinculoDeCampo::Gravar);
  connect(edicao_, &QLineEdit::textEdited, this, &VinculoDeCampo::AoDigitar);
  edicao_->setValidator(new ValidadorCp1252(edicao_));
  caixa_->installEventFilter(this);
  Mostrar();
}

TCampo* VinculoDeCampo::Campo() const {
  TClientDataSet* dataset = fonte_.DataSet;
  return dataset->Active() ? dataset->FindField(campo_) : nullptr;
}

void VinculoDeCampo::Mostrar() {
  TCampo* campo = Campo();
  if (!campo) {
    edicao_->clear();
    return;
  }
  if (campo->Definicao().tipo == TipoCampo::Texto && campo->Definicao().tamanho > 0)
    edicao_->setMaxLength(campo->Definicao().tamanho);
  const QString texto = ativo_ ? campo->EditText() : campo->DisplayText();
  if (edicao_->text() != texto) edicao_->setText(texto);
}

void VinculoDeCampo::AoMudarRegistro() {
  registroTrocado_ = true;
  digitado_ = false;
  Mostrar();
}

void VinculoDeCampo::AoMudarCampo(int indice) {
  const TCampo* campo = Campo();
  if (!campo || campo->Indice() != indice) return;
  digitado_ = false;
  Mostrar();
}

void VinculoDeCampo::Entrar() {
  ativo_ = true;
  if (!digitado_) Mostrar();
}

bool VinculoDeCampo::Sair() {
  ativo_ = false;
  try {
    Gravar();
  } catch (...) {
    ReportarFalha(std::current_exception());
    return false;
  }
  if (!digitado_) Mostrar();
  return true;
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
  if (!campo) {
    digitado_ = false;
    return;
  }
  // The write shows the field's new value through the field's own notification, which also ends
  // the pending text; a refused text stays pending.
  campo->SetString(edicao_->text());
  digitado_ = false;
}

bool VinculoDeCampo::AlteraOTexto(const QKeyEvent* tecla) const {
  for (QKeySequence::StandardKey edicao : {QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo,
                                           QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                                           QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
    if (tecla->matches(edicao)) return true;
  const bool alt = tecla->modifiers() & Qt::AltModifier;
  switch (tecla->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return combo_ && !alt;  // they pick another item of a closed list
    default:
      break;
  }
  const QString texto = tecla->text();
  return !texto.isEmpty() && texto.at(0).isPrint() &&
         !(tecla->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier));
}

// The dataset enters edit state before the key changes the text, so that the text belongs to the
// record the edit is on. When the edit started a new record (typing into an empty dataset inserts),
// the key goes to wherever that record's rules put the focus, as if typed there.
bool VinculoDeCampo::eventFilter(QObject*, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return false;
  auto* tecla = static_cast<QKeyEvent*>(evento);
  TClientDataSet* dataset = fonte_.DataSet;
  if (reenviando_ || !AlteraOTexto(tecla) || edicao_->isReadOnly() || !dataset->Active() ||
      dataset->State() != EstadoDataSet::Navegacao)
    return false;
  registroTrocado_ = false;
  dataset->Edit();
  QWidget* janela = caixa_->window();
  QWidget* foco = janela->focusWidget();
  const bool aindaAqui = foco && (foco == caixa_ || caixa_->isAncestorOf(foco));
  if (!registroTrocado_ && aindaAqui) return false;
  std::unique_ptr<QEvent> copia(evento->clone());
  reenviando_ = true;
  struct Fim {
    bool& reenviando;
    ~Fim() { reenviando = false; }
  } fim{reenviando_};
  QCoreApplication::sendEvent(foco ? foco : janela, copia.get());
  return true;
}
