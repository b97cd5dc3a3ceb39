// Changes a dataset keeps because the server did not receive them are tried again in the background
// while they are pending: a thread asks whether the server answers, without holding the window, and
// once it does the changes are written on the window's thread, where the dataset lives.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <thread>

class TClientDataSet;

class GravacaoEmSegundoPlano : public QObject {
  Q_OBJECT
 public:
  // Every 30 s, or every TESSALY_REGRAVAR_PENDENTES_MS milliseconds when that variable is set.
  static int IntervaloMs();

  GravacaoEmSegundoPlano(TClientDataSet& dataset, QObject* pai);
  ~GravacaoEmSegundoPlano() override;

  // Whether the changes may be written now (the window says no while a dialog waits for the user).
  std::function<bool()> PodeGravar = [] { return true; };

  int Pendentes() const { return pendentes_; }

 signals:
  // The number of changes pending on this computer changed.
  void PendentesMudaram(int quantidade);

 private:
  void Verificar();
  void Tentar();
  void AoResponder(bool responde);
  bool Livre() const;

  TClientDataSet& dataset_;
  QTimer relogio_;
  std::thread teste_;
  bool testando_ = false;
  int pendentes_ = 0;
  int recusadas_ = -1;  // the pending count the server refused rows at: not tried again unchanged
};
