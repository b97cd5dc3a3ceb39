// The test whether the server answers runs on a thread of its own with an attachment of its own; only
// its answer comes back to the window's thread.
#include "gravacao_em_segundo_plano.h"

#include <QCoreApplication>
#include <QPointer>

#include "client_dataset.h"
#include "data/conexao_sql.h"
#include "data/erro_banco.h"
#include "sql_dataset.h"

int GravacaoEmSegundoPlano::IntervaloMs() {
  bool ok = false;
  const int definido = qEnvironmentVariableIntValue("TESSALY_REGRAVAR_PENDENTES_MS", &ok);
  return ok && definido > 0 ? definido : 30000;
}

GravacaoEmSegundoPlano::GravacaoEmSegundoPlano(TClientDataSet& dataset, QObject* pai) : QObject(pai), dataset_(dataset) {
  relogio_.setInterval(IntervaloMs());
  connect(&relogio_, &QTimer::timeout, this, &GravacaoEmSegundoPlano::Tentar);
  connect(&dataset_, &TClientDataSet::EstadoMudou, this, &GravacaoEmSegundoPlano::Verificar);
  connect(&dataset_, &TClientDataSet::RegistroMudou, this, &GravacaoEmSegundoPlano::Verificar);
  Verificar();
}

GravacaoEmSegundoPlano::~GravacaoEmSegundoPlano() {
  if (teste_.joinable()) teste_.join();
}

void GravacaoEmSegundoPlano::Verificar() {
  const int pendentes = dataset_.Active() ? dataset_.ChangeCount() : 0;
  if (pendentes > 0 && !relogio_.isActive()) relogio_.start();
  if (pendentes == 0) relogio_.stop();
  if (pendentes == pendentes_) return;
  pendentes_ = pendentes;
  emit PendentesMudaram(pendentes);
}

// Changes are written only between the user's operations: the dataset in browse state (a record
// being typed is not the log's) and nobody waiting in a dialog.
bool GravacaoEmSegundoPlano::Livre() const {
  return dataset_.Active() && dataset_.State() == EstadoDataSet::Navegacao && PodeGravar();
}

void GravacaoEmSegundoPlano::Tentar() {
  Verificar();
  if (testando_ || pendentes_ == 0 || pendentes_ == recusadas_ || !Livre()) return;
  if (teste_.joinable()) teste_.join();
  testando_ = true;
  std::function<bool()> teste = dataset_.ProviderName->DataSet->SQLConnection->TesteDeResposta();
  teste_ = std::thread([teste = std::move(teste), alvo = QPointer<GravacaoEmSegundoPlano>(this)] {
    const bool responde = teste();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [alvo, responde] {
          if (alvo) alvo->AoResponder(responde);
        },
        Qt::QueuedConnection);
  });
}

void GravacaoEmSegundoPlano::AoResponder(bool responde) {
  testando_ = false;
  if (!responde || !Livre()) return;
  try {
    recusadas_ = dataset_.ApplyUpdates(-1) > 0 ? dataset_.ChangeCount() : -1;
    if (dataset_.ChangeCount() == 0) dataset_.Refresh();
  } catch (const EDatabaseError&) {
    // Gone again before the changes were sent: they stay pending for the next try.
  }
  Verificar();
}
