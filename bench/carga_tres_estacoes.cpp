// A load run: three workstations (three connections, each with its own product dataset) insert,
// change and delete their own products on a private server behind a relay, while the server is
// killed, restarted and made to lose the answers of commits; at the end every workstation writes
// what it holds pending and the rows are read back against what each one was told.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "data/conexao_sql.h"
#include "data/conjuntos/client_dataset.h"
#include "data/erro_banco.h"
#include "support/arquivos.h"
#include "support/consulta.h"
#include "support/rele_tcp.h"
#include "support/servidor_firebird.h"

namespace {

const QString kCaminhoDaSuite = QStringLiteral(":C:\\quilmora\\dados\\quilmora.bd");

struct Estacao {
  Estacao(const QString& nome, const QString& banco)
      : conexao(nome, banco, QStringLiteral("WIN1252")),
        sql(conexao, QStringLiteral("select CODIGO, COMPONENTE, GRUPO, ESTOQUEMAXIMO from COMPONEN where GRUPO = 'CAR' "
                                    "order by CODIGO")),
        provider(sql, ModoAtualizacao::SoChave),
        dados(nome, provider) {
    dados.DefinirCampo(QStringLiteral("CODIGO"), true, true);
    dados.AoRecusarLinhas = [this](TClientDataSet&, const std::vector<LinhaRecusada>& linhas) {
      recusadas += static_cast<int>(linhas.size());
    };
  }
  ConexaoSQL conexao;
  TSQLDataSet sql;
  TDataSetProvider provider;
  TClientDataSet dados;
  std::map<QString, int> esperado;  // what the clerk saved: code and maximum stock
  int proximo = 1;
  int recusadas = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication aplicacao(argc, argv);
  const int operacoes = argc > 1 ? std::atoi(argv[1]) : 300;
  QTemporaryDir pasta;
  const QString banco = pasta.filePath(QStringLiteral("quilmora.fdb"));
  CriarBase(QStringLiteral("quilmora"), banco);
  ServidorFirebirdTeste servidor(pasta.filePath(QStringLiteral("servidor")), banco);
  servidor.IniciarSemCriptografia();
  ReleTcp rele(servidor.porta());
  std::vector<std::unique_ptr<Estacao>> estacoes;
  for (int i = 1; i <= 3; ++i)
    estacoes.push_back(std::make_unique<Estacao>(QStringLiteral("Estacao%1").arg(i), rele.endereco() + kCaminhoDaSuite));
  for (auto& e : estacoes) e->dados.Open();

  std::mt19937 sorte(20261213);
  int falhasInformadas = 0, mortes = 0, reinicios = 0, respostasPerdidas = 0, ausencias = 0;
  int voltaEm = -1;  // the operation at which a server killed for a while starts again
  const char* trechos[] = {"insert into COMPONEN", "update COMPONEN", "delete from COMPONEN"};
  for (int n = 0; n < operacoes; ++n) {
    if (n == voltaEm) servidor.Iniciar();
    if (n % 10 == 5) {
      switch (sorte() % 4) {
        case 0: rele.CortarNoCommitApos(trechos[sorte() % 3]); ++respostasPerdidas; break;
        case 1: servidor.Matar(); servidor.Iniciar(); ++mortes; break;
        case 2: servidor.Matar(); voltaEm = n + 3; ++ausencias; break;  // the next operations find no server
        default: servidor.Parar(); servidor.Iniciar(); ++reinicios; break;
      }
    }
    Estacao& e = *estacoes[n % 3];
    TClientDataSet& d = e.dados;
    try {
      const unsigned tipo = e.esperado.empty() ? 0 : sorte() % 3;
      if (tipo == 0) {
        const QString codigo = QStringLiteral("%1-%2").arg(d.objectName().right(1)).arg(e.proximo++, 5, 10, QLatin1Char('0'));
        const int valor = static_cast<int>(sorte() % 1000);
        d.Append();
        d.FieldByName(QStringLiteral("CODIGO")).SetString(codigo);
        d.FieldByName(QStringLiteral("COMPONENTE")).SetString(QStringLiteral("Produto ") + codigo);
        d.FieldByName(QStringLiteral("GRUPO")).SetString(QStringLiteral("CAR"));
        d.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).SetFloat(valor);
        d.Post();
        e.esperado[codigo] = valor;
      } else {
        auto alvo = e.esperado.begin();
        std::advance(alvo, sorte() % e.esperado.size());
        const QString codigo = alvo->first;
        if (!d.Locate(QStringLiteral("CODIGO"), codigo)) continue;
        if (tipo == 1) {
          const int valor = static_cast<int>(sorte() % 1000);
          d.Edit();
          d.FieldByName(QStringLiteral("ESTOQUEMAXIMO")).SetFloat(valor);
          d.Post();
          alvo->second = valor;
        } else {
          d.Delete();
          e.esperado.erase(alvo);
        }
      }
      d.ApplyUpdates(-1);
      if (d.ChangeCount() == 0) d.Refresh();
    } catch (const EDatabaseError&) {
      ++falhasInformadas;  // the clerk is told; the change stays pending on the workstation
    }
  }
  if (voltaEm >= operacoes) servidor.Iniciar();
  rele.CortarNoCommitApos({});
  for (auto& e : estacoes)
    for (int i = 0; i < 3 && e->dados.ChangeCount() > 0; ++i) try {
        e->dados.GravarPendentesEReler();
      } catch (const EDatabaseError&) {
      }

  ConexaoSQL leitura(QStringLiteral("Leitura"), servidor.endereco() + kCaminhoDaSuite, QStringLiteral("WIN1252"));
  std::map<QString, int> noServidor;
  for (const QString& linha : LinhasDaConsulta(leitura, QStringLiteral("select CODIGO, ESTOQUEMAXIMO from COMPONEN where GRUPO = 'CAR'")))
    noServidor[linha.section(QLatin1Char('|'), 0, 0)] = linha.section(QLatin1Char('|'), 1).toInt();
  int esperadas = 0, perdidas = 0, erradas = 0, sobrando = 0, pendentes = 0, recusadas = 0;
  std::map<QString, int> todas;
  for (auto& e : estacoes) {
    pendentes += e->dados.ChangeCount();
    recusadas += e->recusadas;
    for (const auto& [codigo, valor] : e->esperado) {
      ++esperadas;
      todas[codigo] = valor;
      auto achada = noServidor.find(codigo);
      if (achada == noServidor.end())
        ++perdidas;
      else if (achada->second != valor)
        ++erradas;
    }
  }
  for (const auto& [codigo, valor] : noServidor) sobrando += todas.count(codigo) == 0;
  std::printf("operations %d (3 workstations), failures told to the clerk %d\n", operacoes, falhasInformadas);
  std::printf("faults injected %d: lost commit answers %d (cut %d), server kills %d (%d of them down for three "
              "operations), server restarts %d\n",
              respostasPerdidas + mortes + ausencias + reinicios, respostasPerdidas, rele.Cortes(), mortes + ausencias,
              ausencias, reinicios);
  std::printf("rows checked %zu (expected %d): lost %d, wrong value %d, left over or duplicated %d, "
              "refused rows %d, still pending %d\n",
              noServidor.size(), esperadas, perdidas, erradas, sobrando, recusadas, pendentes);
  return perdidas + erradas + sobrando + recusadas + pendentes == 0 ? 0 : 1;
}
