// The navigator bar over a data source: first, prior, next, last, insert, edit, post, cancel and
// refresh, each available only when its operation makes sense in the dataset's state.
#pragma once

#include <QToolButton>
#include <QWidget>
#include <array>

class TDataSource;

class TDBNavigator : public QWidget {
  Q_OBJECT
 public:
  enum Botao { Primeiro, Anterior, Proximo, Ultimo, Incluir, Alterar, Gravar, Cancelar, Atualizar };

  explicit TDBNavigator(QWidget* pai);
  std::array<QToolButton*, 9> Botoes{};

  // The buttons act on the source's dataset from now on.
  void DefinirFonte(TDataSource& fonte);

 private:
  void AtualizarBotoes();
  TDataSource* fonte_ = nullptr;
};
