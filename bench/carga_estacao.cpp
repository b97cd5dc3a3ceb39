// One workstation of the load run: the real main window with its product rules, signed in, whose
// clerk inserts, changes and deletes products of her own while the server fails under her; at the
// end she writes what is pending, walks her products and says what she was told she saved.
#include "carga_estacao.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTime>
#include <cstdio>
#include <map>
#include <random>

#include "comum/estado_sessao.h"
#include "comum/mensagens.h"
#include "comum/respondedor_dialogos.h"
#include "data/dm.h"
#include "data/erro_banco.h"
#include "data/firebird/valor_campo.h"
#include "shell/aplicacao_tessaly.h"
#include "shell/form_morvane.h"
#include "support/digitacao.h"

namespace {

class Balconista {
 public:
  Balconista(TFormMorvane& janela, int numero) : janela_(janela), numero_(numero) {}

  // Runs pending events and gives the window back its activation, as a closed message box does.
  void Processar() {
    for (int i = 0; i < 3; ++i) QTest::qWait(5);
    if (!janela_.isActiveWindow()) janela_.activateWindow();
  }

  bool Entrar() {
    PreencherLogin(janela_.PainelLogin, QStringLiteral("maria"), QStringLiteral("1234"));
    Processar();
    return !janela_.PainelLogin->isVisible();
  }

  // One action of the clerk; a failure is what she is shown, and the change stays on the screen.
  void Agir(std::mt19937& sorte) {
    const unsigned tipo = esperado_.empty() ? 0 : sorte() % 10;
    try {
      if (tipo < 4)
        Incluir(sorte);
      else if (tipo < 8)
        Alterar(sorte);
      else if (tipo < 9)
        Excluir(sorte);
      else
        C().Refresh();
    } catch (const std::exception& falha) {
      ++falhasMostradas_;
      Anotar(QStringLiteral("falha na acao %1: %2").arg(tipo).arg(QString::fromUtf8(falha.what())));
    }
    Processar();
  }

  // The workstation's diary on standard error: what each failure said, to read a wrong row back by.
  void Anotar(const QString& texto) {
    std::fprintf(stderr, "[%s] %s\n", qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                 qPrintable(QString(texto).replace(QLatin1Char('\n'), QLatin1Char(' '))));
  }

  // At closing time: everything pending is written while the server lets it, then every product
  // of hers is visited twice (a visit makes an owed lot, the next one brings the stock up to it).
  void Fechar() {
    for (int tentativa = 0; tentativa < 40; ++tentativa) {
      try {
        if (C().State() != EstadoDataSet::Navegacao) C().Post();
        C().GravarPendentesEReler();
        if (C().ChangeCount() == 0 && !EstadoSessao.CriarLotePendente) break;
        for (const auto& [descricao, maximo] : esperado_) C().Locate(QStringLiteral("COMPONENTE"), descricao);
      } catch (const std::exception& falha) {
        ++falhasNoFechamento_;
        Anotar(QStringLiteral("fechamento: ") + QString::fromUtf8(falha.what()));
        QTest::qWait(500);
      }
      Processar();
    }
    for (int volta = 0; volta < 2; ++volta)
      for (const auto& [descricao, maximo] : esperado_) try {
          if (!C().Locate(QStringLiteral("COMPONENTE"), descricao)) {
            ++naoAchadas_;
            Anotar(QStringLiteral("nao achei ") + descricao);
          }
          Processar();
        } catch (const std::exception& falha) {
          ++falhasNoFechamento_;
          Anotar(QStringLiteral("visita: ") + QString::fromUtf8(falha.what()));
        }
  }

  void Relatar(const QString& arquivo, const QStringList& dialogos) {
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    int codigosTrocados = 0;
    for (const QString& d : dialogos) codigosTrocados += d.contains(QStringLiteral("foi usado por outro terminal"));
    saida.write(QStringLiteral("#operacoes %1 falhas %2 fechamento %3 pendentes %4 lotes-devidos %5 nao-achadas %6 "
                               "dialogos %7 codigos-trocados %8\n")
                    .arg(operacoes_)
                    .arg(falhasMostradas_)
                    .arg(falhasNoFechamento_)
                    .arg(C().ChangeCount())
                    .arg(EstadoSessao.CriarLotePendente ? 1 : 0)
                    .arg(naoAchadas_)
                    .arg(dialogos.size())
                    .arg(codigosTrocados)
                    .toUtf8());
    for (const auto& [descricao, maximo] : esperado_) saida.write(QStringLiteral("%1|%2\n").arg(descricao).arg(maximo).toUtf8());
  }

  int operacoes_ = 0;

 private:
  TClientDataSet& C() { return DM->Componentes; }
  TCampo& Campo(const char* nome) { return C().FieldByName(QString::fromUtf8(nome)); }

  // A new product: Append posts the empty row at once; the clerk then types its description and
  // maximum stock and saves. The description (in the form the rules store) names the workstation
  // and the product, so that the product is found again whatever code it ends up with.
  void Incluir(std::mt19937& sorte) {
    const QString descricao = QStringLiteral("Estacao%1 produto %2").arg(numero_).arg(++produtos_, 4, 10, QLatin1Char('0'));
    const int maximo = static_cast<int>(sorte() % 1000) + 1;
    try {
      C().Append();
    } catch (const EConexaoPerdida& falha) {
      ++falhasMostradas_;
      Anotar(QStringLiteral("inclusao: ") + QString::fromUtf8(falha.what()));
    }
    Processar();
    // A failure before the row existed leaves the cursor on a product with its description (another
    // one, or the last new one still pending): the clerk sees that nothing was started.
    if (!Campo("COMPONENTE").AsString().isEmpty()) {
      Anotar(QStringLiteral("inclusao nao comecou; continua em ") + Campo("CODIGO").AsString());
      return;
    }
    if (C().State() == EstadoDataSet::Navegacao) C().Edit();
    Campo("COMPONENTE").SetString(descricao);
    Campo("ESTOQUEMAXIMO").SetFloat(maximo);
    // From here the change is the clerk's: saved, or told pending and kept on this computer.
    esperado_[descricao] = maximo;
    Anotar(QStringLiteral("inclui %1 %2 maximo %3").arg(Campo("CODIGO").AsString(), descricao).arg(maximo));
    C().Post();
  }

  void Alterar(std::mt19937& sorte) {
    auto alvo = Sortear(sorte);
    const int maximo = static_cast<int>(sorte() % 1000) + 1;
    if (!C().Locate(QStringLiteral("COMPONENTE"), alvo->first)) {
      Anotar(QStringLiteral("nao achei %1 entre %2 produtos").arg(alvo->first).arg(C().RecordCount()));
      return;
    }
    C().Edit();
    Campo("ESTOQUEMAXIMO").SetFloat(maximo);
    alvo->second = maximo;
    Anotar(QStringLiteral("altera %1 %2 maximo %3").arg(Campo("CODIGO").AsString(), alvo->first).arg(maximo));
    C().Post();
  }

  void Excluir(std::mt19937& sorte) {
    auto alvo = Sortear(sorte);
    if (!C().Locate(QStringLiteral("COMPONENTE"), alvo->first)) return;
    const QString descricao = alvo->first;
    Anotar(QStringLiteral("exclui %1 %2").arg(Campo("CODIGO").AsString(), descricao));
    try {
      C().Delete();
    } catch (const std::exception&) {
      // A delete that failed before it began leaves the product on the screen: the clerk sees it
      // is still there. One that began is hers, written now or kept pending.
      if (NaTela(descricao))
        Anotar(QStringLiteral("exclusao nao comecou: ") + descricao);
      else
        esperado_.erase(descricao);
      throw;
    }
    esperado_.erase(descricao);
  }

  // Whether the product is among the rows the screen holds, found without moving the cursor.
  bool NaTela(const QString& descricao) {
    const int coluna = Campo("COMPONENTE").Indice();
    for (int i = 0; i < C().RecordCount(); ++i)
      if (C().ValorNaLinha(i, coluna) == ValorCampo(descricao)) return true;
    return false;
  }

  std::map<QString, int>::iterator Sortear(std::mt19937& sorte) {
    auto alvo = esperado_.begin();
    std::advance(alvo, sorte() % esperado_.size());
    return alvo;
  }

  TFormMorvane& janela_;
  int numero_;
  int produtos_ = 0;
  int falhasMostradas_ = 0;
  int falhasNoFechamento_ = 0;
  int naoAchadas_ = 0;
  std::map<QString, int> esperado_;  // description and maximum stock of every product she keeps
};

bool Existe(const QString& caminho) { return QFile::exists(caminho); }

}  // namespace

int RodarEstacao(int argc, char** argv, int numero, int operacoes, unsigned semente, const QString& pasta) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TAplicacaoTessaly aplicacao(argc, argv);
  RespondedorDeDialogos* respondedor = RespondedorDeDialogos::Instalar(aplicacao);
  InterlocutorDeCaixas caixas;
  DM = new TDM;
  DM->FalarCom(caixas);
  QStringList dialogos;
  {
    TFormMorvane janela;
    janela.ArgumentosLinhaDeComando = {};  // the workstation's own arguments are not the program's
    QSignalSpy fim(&janela, &TFormMorvane::AtivacaoTerminada);
    janela.show();
    if (!fim.wait(30000)) {
      std::fprintf(stderr, "estacao %d: a janela nao terminou de ativar\n", numero);
      return 2;
    }
    janela.activateWindow();
    Balconista balconista(janela, numero);
    balconista.Processar();
    if (!balconista.Entrar()) {
      std::fprintf(stderr, "estacao %d: o login nao entrou: %s\n", numero,
                   qPrintable(respondedor->Recolher().join(QStringLiteral(" / "))));
      return 2;
    }
    // The station's bindings: initial lots are made for every new product.
    EstadoSessao.CnpjEstacao = QStringLiteral("12345678000195");
    EstadoSessao.PermitirVendaSemLote = QStringLiteral("SIM");
    std::mt19937 sorte(semente);
    for (int n = 0; n < operacoes; ++n) {
      balconista.Agir(sorte);
      ++balconista.operacoes_;
      dialogos += respondedor->Recolher();
      QTest::qWait(static_cast<int>(sorte() % 150));
    }
    // The coordinator stops the faults once every workstation has reached its closing time.
    QFile(pasta + QStringLiteral("/fechando-%1").arg(numero)).open(QIODevice::WriteOnly);
    for (int espera = 0; espera < 600 && !Existe(pasta + QStringLiteral("/servidor-estavel")); ++espera) QTest::qWait(100);
    balconista.Fechar();
    dialogos += respondedor->Recolher();
    balconista.Relatar(pasta + QStringLiteral("/estacao-%1.txt").arg(numero), dialogos);
    QFile registro(pasta + QStringLiteral("/dialogos-%1.txt").arg(numero));
    if (registro.open(QIODevice::WriteOnly)) registro.write(dialogos.join(QStringLiteral("\n----\n")).toUtf8());
  }
  delete DM;
  DM = nullptr;
  return 0;
}
