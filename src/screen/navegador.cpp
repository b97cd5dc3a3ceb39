// Each button starts one dataset operation; the dataset's rules do the rest.
#include "navegador.h"

#include <functional>

#include "data/conjuntos/data_source.h"

TDBNavigator::TDBNavigator(QWidget* pai) : QWidget(pai) {
  static const char* const kDicas[9] = {"Primeiro", "Anterior", "Próximo", "Último", "Incluir",
                                        "Alterar",  "Gravar",   "Cancelar", "Atualizar"};
  static const char* const kSimbolos[9] = {"|◀", "◀", "▶", "▶|", "+", "▲", "✔", "✖", "↻"};
  for (int i = 0; i < 9; ++i) {
    Botoes[i] = new QToolButton(this);
    Botoes[i]->setText(QString::fromUtf8(kSimbolos[i]));
    Botoes[i]->setToolTip(QString::fromUtf8(kDicas[i]));
    Botoes[i]->setGeometry(i * 25, 0, 25, 48);
    Botoes[i]->setFocusPolicy(Qt::NoFocus);
  }
}

void TDBNavigator::DefinirFonte(TDataSource& fonte) {
  fonte_ = &fonte;
  TClientDataSet& ds = *fonte.DataSet;
  // The insert button inserts before the current record; the post and cancel buttons act on the
  // record being edited or inserted; refresh writes what is pending before it reads again.
  const std::array<std::function<void()>, 9> acoes = {
      [&ds] { ds.First(); },  [&ds] { ds.Prior(); }, [&ds] { ds.Next(); },
      [&ds] { ds.Last(); },   [&ds] { ds.Insert(); }, [&ds] { ds.Edit(); },
      [&ds] { ds.Post(); },   [&ds] { ds.Cancel(); }, [&ds] { ds.GravarPendentesEReler(); }};
  for (int i = 0; i < 9; ++i) connect(Botoes[i], &QToolButton::clicked, this, acoes[i]);
  connect(&fonte, &TDataSource::DadosMudaram, this, &TDBNavigator::AtualizarBotoes);
  connect(&fonte, &TDataSource::EstadoMudou, this, &TDBNavigator::AtualizarBotoes);
  AtualizarBotoes();
}

// Insert and refresh also serve during an edit: they end it first, as every cursor move does.
void TDBNavigator::AtualizarBotoes() {
  const TClientDataSet& ds = *fonte_->DataSet;
  const bool ativo = ds.Active();
  const bool navegando = ativo && ds.State() == EstadoDataSet::Navegacao;
  const bool editando = ativo && !navegando;
  const bool vazio = !ativo || ds.IsEmpty();
  const bool inicio = vazio || (navegando && ds.RecNo() <= 1);
  const bool fim = vazio || (navegando && ds.RecNo() >= ds.RecordCount());
  const bool disponivel[9] = {!inicio, !inicio, !fim, !fim, ativo, navegando && !vazio, editando, editando, ativo};
  for (int i = 0; i < 9; ++i) Botoes[i]->setEnabled(disponivel[i]);
}
