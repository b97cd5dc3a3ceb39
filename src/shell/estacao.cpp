// IdentificarEstacao: the signed-in user's row of the workstation table, the caption it gives the
// window and the company tax number the stock-lot rules use.
#include <QDateTime>

#include "data/dm.h"
#include "comum/data_hora_local.h"
#include "comum/estado_sessao.h"
#include "form_morvane.h"
#include "comum/mensagens.h"

namespace {

const QString kComandoEstacaoDoUsuario = QStringLiteral(
    "Select ESTACAO, DATBASNAM, TIPO, ATCAIXA, ESVAZIAR, EMUSO, CAMINHOREQUISICAO, CAMINHOOM, CAMINHOECF, "
    "CAMINHOSEQUENCIAL1, CAMINHO2, ROTULO1, ROTULO2, ROTULO3, ROTULO4, ROTULO5, ROTULO6, USUARIO, CNPJ from ESTACOES "
    "where upper(USUARIO) = ?");

QString SemEstacao(const QString& usuario) {
  const QChar q = QLatin1Char('"');
  const QString quebra = QStringLiteral("\r");
  return QStringLiteral("Não foi possível selecionar uma área de trabalho para o usuário ") + q + usuario + q +
         QStringLiteral(". ") + quebra + quebra + QStringLiteral("Causas prováveis: ") + quebra + quebra +
         QStringLiteral("  1) Na tabela ") + q + QStringLiteral("Estacoes.db") + q +
         QStringLiteral(" não foi incluída uma estação para o usuário ") + q + usuario + q + QLatin1Char('.') + quebra +
         QStringLiteral("     Obs: Criar também a área de trabalho física (pasta C:\\Quilmora\\InterfacXX) para este "
                        "usuário.") +
         quebra + QStringLiteral("  --> Favor contactar o suporte técnico da ZUD SISTEMAS <--");
}

}  // namespace

QString TFormMorvane::LegendaComEstacao(const QString& usuario, const QString& estacao) {
  return QStringLiteral("  Cad. de Produtos e Suprimentos de Uso Interno  -  Usuário: \"") + usuario +
         QStringLiteral("\"   Estação: ") + estacao;
}

// The in-use mark and the last-activity text are written into the workstation dataset only: the
// suite's other programs own those columns on the server, and a mark this program set there would
// never be taken off again.
QString TFormMorvane::IdentificarEstacao(const QString& usuario) {
  EstadoSessao.CodigoEstacao = QString();
  QString resultado;
  PainelLogin->EditNome->setText(usuario);
  TClientDataSet& estacoes = DM->Estacoes;
  const FecharAoSair fechar(estacoes);
  estacoes.Close();
  DM->SQLDS_Estacoes.CommandText = kComandoEstacaoDoUsuario;
  DM->SQLDS_Estacoes.Params = {ValorCampo(MaiusculasAZ(usuario))};
  estacoes.Open();
  estacoes.First();
  const QString doRegistro = estacoes.IsEmpty() ? QString() : estacoes.FieldByName(QStringLiteral("USUARIO")).AsString();
  if (estacoes.IsEmpty() || MaiusculasAZ(doRegistro) != MaiusculasAZ(usuario)) {
    MostrarMensagem(SemEstacao(usuario));
    return resultado;
  }
  EstadoSessao.CnpjEstacao = estacoes.FieldByName(QStringLiteral("CNPJ")).AsString();
  EstadoSessao.CodigoEstacao = estacoes.FieldByName(QStringLiteral("ESTACAO")).AsString();
  resultado = estacoes.FieldByName(QStringLiteral("DATBASNAM")).AsString();
  setWindowTitle(LegendaComEstacao(usuario, EstadoSessao.CodigoEstacao));
  estacoes.Edit();
  estacoes.FieldByName(QStringLiteral("EMUSO")).SetString(QStringLiteral("S"));
  const QDate hoje = QDate::currentDate();
  const QTime agora = QTime::currentTime();
  estacoes.FieldByName(QStringLiteral("ATCAIXA"))
      .SetString(QStringLiteral("Ultima atividade: ") + DataCurta(hoje) + QLatin1Char(' ') + HoraCompleta(agora));
  estacoes.Post();
  return resultado;
}
