// A control without a subject of its own (a label, a small button, a disabled box) passes the
// right-click to the panel, which shows the menu without changing the subject.
#include "ajuda_contexto.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include "form2.h"
#include "screen/navegador.h"
#include "screen/painel_componentes.h"
#include "comum/estado_sessao.h"

TAjudaDeContexto::TAjudaDeContexto(QWidget* janela, TPainelComponentes& painel) : QObject(janela), janela_(janela) {
  PopupMenu1 = new QMenu(janela);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  ManualdeOperao1 = PopupMenu1->addAction(QStringLiteral("Ajuda"));
  ManualdeOperao1->setObjectName(QStringLiteral("ManualdeOperao1"));
  // The manual opens once the menu has gone, as an event of its own.
  connect(ManualdeOperao1, &QAction::triggered, this, [this] {
    QMetaObject::invokeMethod(this, &TAjudaDeContexto::ManualdeOperao1Click, Qt::QueuedConnection);
  });

  assuntos_ = {
      {painel.DBNavigator1, QStringLiteral("NAVEGADOR")},
      {painel.botgradecomp, QStringLiteral("TABELA - Prod. Revenda")},
      {painel.BotPesqcomp, QStringLiteral("PESQUISAR - Prod. Revenda")},
      {painel.BotApagarComp, QStringLiteral("EXCLUIR - Prod. Revenda")},
      {painel.BotFecharComp, QStringLiteral("SAIR - Prod. Revenda")},
      {painel.dbedtDCB, QStringLiteral("DCB - Prod. Revenda")},
      {painel.DBEdit50, QStringLiteral("CÓDIGO - Prod. Revenda")},
      {painel.DBEdit1, QStringLiteral("DESCRIÇÃO - Prod. Revenda")},
      {painel.DBCBUnid, QStringLiteral("UNIDADE DE ESTOQUE - Prod. Revenda")},
      {painel.DBEdit25, QStringLiteral("ESTOQUE MÍNIMO - Prod. Revenda")},
      {painel.DBEdit90, QStringLiteral("ESTOQUE MÁXIMO - Prod. Revenda")},
      {painel.DBEdit2, QStringLiteral("CUSTO UNITÁRIO R$ - Prod. Revenda")},
  };
  for (const auto& [controle, assunto] : assuntos_) {
    QWidget* alvo = controle;
    const QString texto = assunto;
    auto aoPedir = [this, texto](QWidget* origem, const QPoint& ponto) {
      EstadoSessao.AssuntoAjuda = texto;
      Mostrar(origem, ponto);
    };
    controle->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(controle, &QWidget::customContextMenuRequested, this,
            [aoPedir, alvo](const QPoint& ponto) { aoPedir(alvo, ponto); });
    // The text part of the unit box has a menu of its own that the unit box's must replace.
    if (auto* combo = qobject_cast<QComboBox*>(controle); combo && combo->lineEdit()) {
      QLineEdit* linha = combo->lineEdit();
      linha->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(linha, &QWidget::customContextMenuRequested, this,
              [aoPedir, linha](const QPoint& ponto) { aoPedir(linha, ponto); });
    }
  }
  painel.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&painel, &QWidget::customContextMenuRequested, this,
          [this, p = &painel](const QPoint& ponto) { Mostrar(p, ponto); });
}

void TAjudaDeContexto::Mostrar(QWidget* origem, const QPoint& ponto) { PopupMenu1->popup(origem->mapToGlobal(ponto)); }

void TAjudaDeContexto::ManualdeOperao1Click() { AbrirManual(janela_); }
