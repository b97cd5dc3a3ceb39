// The rules run inside the dataset operations that fire them, often re-entrantly: a cursor move
// posts, the post applies and refreshes.
#include "regras_componentes.h"

#include <QDate>
#include <algorithm>

#include "config/configuracao_site.h"
#include "data/dm.h"
#include "data/erro_banco.h"
#include "data/texto_normal.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"

namespace {

// Doubles each single quote so the text can go inside a quoted SQL literal: O'Neil becomes
// O''Neil.
QString Literal(const QString& valor) {
  QString texto = valor;
  return texto.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A code of the generated shape: digits, or two letters and digits. Sets the prefix it carries.
bool NumeroDoCodigo(const QString& codigo, int& numero) {
  // The whole code is tried as an integer first, which sets an empty prefix. Otherwise the first
  // two characters become the prefix: "AB0042" gives 42 and "AB". When both tries fail,
  // PrefixoCodigo keeps its old value.
  try {
    numero = TextoParaInteiro(codigo);
    EstadoSessao.PrefixoCodigo = QString();
    return true;
  } catch (const EConvertError&) {
  }
  try {
    numero = TextoParaInteiro(codigo.mid(2));
    EstadoSessao.PrefixoCodigo = codigo.left(2);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

}  // namespace

TRegrasComponentes::TRegrasComponentes(TDM& dm, TelaProdutos& tela, int argumentos)
    : dm_(dm), tela_(tela), argumentos_(argumentos) {}

// The handlers capture this, so the object must outlive the datasets' use of them.
void TRegrasComponentes::Instalar() {
  TClientDataSet& c = dm_.Componentes;
  c.BeforeInsert = [this](TClientDataSet& ds) { ComponentesBeforeInsert(ds); };
  c.AfterInsert = [this](TClientDataSet& ds) { ComponentesAfterInsert(ds); };
  c.BeforeEdit = [this](TClientDataSet& ds) { ComponentesBeforeEdit(ds); };
  c.BeforePost = [this](TClientDataSet& ds) { ComponentesBeforePost(ds); };
  c.AfterPost = [this](TClientDataSet& ds) { ComponentesAfterPost(ds); };
  c.AfterCancel = [this](TClientDataSet& ds) { ComponentesAfterCancel(ds); };
  c.BeforeDelete = [this](TClientDataSet& ds) { ComponentesBeforeDelete(ds); };
  c.AfterDelete = [this](TClientDataSet& ds) { ComponentesAfterDelete(ds); };
  c.AfterScroll = [this](TClientDataSet& ds) { ComponentesAfterScroll(ds); };
  // A post that cannot be written into the cache is abandoned; the record stays as it was typed.
  c.OnPostError = [this](TClientDataSet&, const std::exception& falha, AcaoErro& acao) {
    // Posts that AtualizarQdeEstoque makes on its own set postAutomatico_, so their failures are
    // not shown to the clerk.
    if (!postAutomatico_)
      tela_.Mostrar(QStringLiteral("O registro não será gravado") + QStringLiteral("\r\n\r\n") +
                      QString::fromUtf8(falha.what()),
                  TipoMensagem::Informacao);
    acao = AcaoErro::Abortar;
  };
  // The handler answers true only when TrocarCodigoEmUso has put a new code into `valores`.
  c.AoRecusarInclusao = [this](TClientDataSet& ds, const EDatabaseError& falha, std::vector<ValorCampo>& valores) {
    return TrocarCodigoEmUso(ds, falha, valores);
  };
  dm_.Tutorial.AfterPost = [this](TClientDataSet& ds) { TutorialAfterPost(ds); };
  dm_.Tutorial.AfterDelete = [this](TClientDataSet& ds) { TutorialAfterDelete(ds); };
}

// The result is the code after `numero`: 6 digits with no prefix, or the prefix and 4 digits. For
// example, ("", 41) gives "000042" and ("AB", 41) gives "AB0042". The padding never cuts digits:
// ("", 999999) gives "1000000".
QString TRegrasComponentes::NovoCodigo(const QString& prefixo, int numero) {
  if (prefixo.isEmpty()) return QStringLiteral("%1").arg(numero + 1, 6, 10, QLatin1Char('0'));
  return prefixo + QStringLiteral("%1").arg(numero + 1, 4, 10, QLatin1Char('0'));
}

// New lots are valid for ten years from the given day.
QDate TRegrasComponentes::ValidadeInicial(const QDate& hoje) { return hoje.addMonths(120); }

int TRegrasComponentes::LerUltimoCodigo() {
  TSQLQuery& consulta = dm_.SQLQuery1;
  consulta.Close();
  // Max on the text column compares codes as text, which follows number order only between codes
  // padded to one width.
  consulta.SQL = QStringLiteral("select Max(CODIGO) as UltCod from Componen");
  consulta.Open();
  // The prefix is cleared first so that an empty table does not keep a prefix from an earlier
  // read.
  EstadoSessao.PrefixoCodigo = QString();
  const QString maior = ValorComoTexto(consulta.Coluna(QStringLiteral("UltCod")));
  // A new site has no product yet: its first product gets the first code.
  if (maior.isEmpty()) return 0;
  int numero = 0;
  if (NumeroDoCodigo(maior, numero)) return numero;
  // A code given by another program ("NOVO-A") may be the greatest text without holding a number:
  // the new code follows the greatest code that holds one, or else no code can be made.
  AnexoFirebird& anexo = dm_.SQLConnection1.Anexo();
  TransacaoFirebird transacao(anexo);
  ComandoFirebird codigos(anexo, transacao, QStringLiteral("select first 100 CODIGO from COMPONEN order by CODIGO desc"));
  codigos.Abrir();
  // Codes are scanned from the greatest down, and the first one that holds a number decides both
  // the number and the prefix.
  while (codigos.Proximo())
    if (NumeroDoCodigo(ValorComoTexto(codigos.Linha()[0]), numero)) return numero;
  EstadoSessao.PrefixoCodigo = QString();
  return TextoParaInteiro(maior.mid(2));  // raises the conversion failure that stops the insert
}

// The server's greatest number is raised to the greatest code in the cached rows that is not yet
// on the server. For example, with prefix "AB", server 41 and a cached "AB0045", it returns 45, so
// the next code is "AB0046". Codes such as "ABX1", a bare "AB", or digits too large for an int are
// skipped.
int TRegrasComponentes::UltimoCodigoEmUso() {
  int numero = LerUltimoCodigo();
  // This is read after LerUltimoCodigo has set the prefix for this run.
  const QString& prefixo = EstadoSessao.PrefixoCodigo;
  TClientDataSet& c = dm_.Componentes;
  const TCampo* campo = c.FindField(QStringLiteral("CODIGO"));
  if (!campo || !c.Active()) return numero;
  for (int i = 0; i < c.RecordCount(); ++i) {
    const QString codigo = ValorComoTexto(c.ValorNaLinha(i, campo->Indice()));
    if (!codigo.startsWith(prefixo) || codigo.size() == prefixo.size()) continue;
    const QStringView digitos = QStringView(codigo).mid(prefixo.size());
    if (!std::all_of(digitos.begin(), digitos.end(), [](QChar d) { return d.isDigit(); })) continue;
    bool ok = false;
    const int outro = digitos.toInt(&ok);
    if (ok && outro > numero) numero = outro;
  }
  return numero;
}

void TRegrasComponentes::ComponentesBeforeInsert(TClientDataSet&) {
  tela_.DesabilitarBotoes();
  tela_.LiberarCampos();
  tela_.FocarDescricao(true);
  tela_.CodigoSomenteLeitura();
  // The number and the prefix set here are what ComponentesAfterInsert builds the new code from.
  EstadoSessao.NumeroUltimoCodigo = UltimoCodigoEmUso();
}

void TRegrasComponentes::ComponentesAfterInsert(TClientDataSet& ds) {
  const QString codigo = NovoCodigo(EstadoSessao.PrefixoCodigo, EstadoSessao.NumeroUltimoCodigo);
  ds.FieldByName(QStringLiteral("CODIGO")).SetString(codigo);
  // An empty DCB takes the new code as well.
  if (ds.FieldByName(QStringLiteral("DCB")).AsString().isEmpty()) ds.FieldByName(QStringLiteral("DCB")).SetString(codigo);
  const std::pair<const char*, const char*> padroes[] = {
      {"DENSIDADE", "0"},      {"DIVISORUNID", "1"},   {"GRUPO", "SUP"},         {"UNID", "un"},
      {"UNID_VENDA", "un"},    {"USAR_FORMPRECO", "S"}, {"FATORCORRECAO", "1"},  {"FATORDILUICAO", "1"},
      {"GRUPOF", "N"},         {"USOCONTINUO", "N"},   {"USAEXCIPIENTE", "S"},   {"CONTROLADA", "Não"}};
  for (const auto& [campo, valor] : padroes) ds.FieldByName(QLatin1String(campo)).SetString(QString::fromUtf8(valor));
  EstadoSessao.ProdutoNovo = true;
  // This marks the insert so that the next ComponentesAfterPost may owe it an initial lot.
  produtoNovo_ = codigo;
  // A screen opened on one product's code follows the product started on it: the refresh after each
  // post would otherwise lose the new row, and every key typed next would start yet another product.
  if (TelaDeUmProduto) dm_.SQLDS_Componen.CommandText = ComandoProdutoUnico(codigo);
  tela_.PrepararCodigoDeBarras(200);
}

void TRegrasComponentes::ComponentesBeforeEdit(TClientDataSet&) {
  if (!tela_.PainelVisivel()) return;
  tela_.DesabilitarBotoes();
  tela_.LiberarCampos();
  tela_.DescricaoGravavel();
}

void TRegrasComponentes::ComponentesBeforePost(TClientDataSet& ds) {
  // An empty code box, or table mark 1, clears the mark, cancels the edit and stops the post with
  // EAbort.
  if (tela_.TextoCodigo().isEmpty() || tela_.MarcaTabela() == 1) {
    tela_.DefinirMarcaTabela(0);
    ds.Cancel();
    throw EAbort();
  }
  if (!tela_.TabelaVisivel()) tela_.DefinirTextoDescricao(NormalizarNome(tela_.TextoDescricao()));
  tela_.DefinirTextoDescricao(NormalizarNome(tela_.TextoDescricao()));
  const QString novaDescricao = tela_.TextoDescricao().left(40);
  const QString anterior = EstadoSessao.NomeAnterior;
  // The typed name, cut to 40 characters, is compared with the name remembered at the last scroll.
  // No code in this file clears PerguntaSubstituicaoFeita, so the question is asked once.
  if (anterior.isEmpty() || anterior == novaDescricao || EstadoSessao.PerguntaSubstituicaoFeita) return;
  EstadoSessao.PerguntaSubstituicaoFeita = true;
  const QChar aspas = QLatin1Char('"');
  // A yes to this first question returns here. A no leads to the confirmation below and then to a
  // message that names which choice applies.
  if (tela_.PerguntarSimNao(QStringLiteral("Deseja substituir a descrição ") + aspas + anterior + aspas +
                      QStringLiteral(" pela nova descrição ") + aspas + novaDescricao + aspas +
                      QStringLiteral(" nos registros anteriores de todos os arquivos ") + QStringLiteral("do sistema?")))
    return;
  const bool naoSubstituir = tela_.PerguntarSimNao(
      QStringLiteral("Se a substituição não for feita, alguns relatórios poderão apresentar erros de consistência uma vez "
                     "que a descrição antiga ") +
      aspas + anterior + aspas + QStringLiteral(" não será mais encontrada aqui no Cadastro DM.Componentes. ") +
      QStringLiteral("Confirma que NÃO deseja fazer a substituição?"));
  tela_.Mostrar(naoSubstituir
                      ? QStringLiteral("A alteração da descrição do componentes será feita somente aqui no Cadastro de DM.Componentes.")
                      : QStringLiteral("A alteração da descrição do componente será feita em todos os arquivos."),
                TipoMensagem::Informacao);
}

void TRegrasComponentes::ComponentesAfterPost(TClientDataSet& ds) {
  if (tela_.PainelVisivel()) {
    tela_.HabilitarBotoes();
    tela_.CodigoSomenteLeitura();
  }
  const QString codigo = ds.FieldByName(QStringLiteral("CODIGO")).AsString();
  if (EstadoSessao.ProdutoNovo) {
    // The code the clerk left in the box is the new product's.
    if (VendaSemLotePermitida() && !produtoNovo_.isEmpty()) lotesDevidos_.emplace(codigo, false);
    produtoNovo_.clear();
    EstadoSessao.ProdutoNovo = false;
    EstadoSessao.CriarLotePendente = !lotesDevidos_.empty();
  }
  // The lot names its product's code: it is made only once the product's own row is on the server.
  // A code the clerk changed is still the same product's.
  const QString lido = ValorComoTexto(ds.ValorLido(QStringLiteral("CODIGO")));
  // When the code read for the row differs from the current code, the owed lot moves to the
  // current code.
  if (lido != codigo) SeguirCodigoDoLote(lido, codigo);
  const auto devido = lotesDevidos_.find(codigo);
  if (devido != lotesDevidos_.end() && !ds.FieldByName(QStringLiteral("COMPONENTE")).AsString().isEmpty() &&
      ds.UpdateStatus() != StatusAtualizacao::Inserido) {
    const bool incerto = devido->second;
    // The entry is removed before the attempt. Only a lost connection puts it back, marked
    // uncertain, inside CriarLoteInicial.
    lotesDevidos_.erase(devido);
    EstadoSessao.CriarLotePendente = !lotesDevidos_.empty();
    try {
      CriarLoteInicial(incerto);
    } catch (const EConexaoPerdida& falha) {
      // When this rethrows, ApplyUpdates and Refresh below are skipped. The clerk is told the
      // product is on the server and what stays pending.
      throw EConexaoPerdida(falha.mensagem() +
                                QStringLiteral("\r\n\r\nO produto %1 já está gravado no servidor, ainda sem o estoque "
                                               "inicial, que será incluído na próxima gravação dele. As alterações "
                                               "desta gravação não foram gravadas no servidor e continuam pendentes "
                                               "neste computador; serão gravadas na próxima operação com o servidor.\r\n")
                                    .arg(codigo) +
                                ds.AlteracoesNomeadas(),
                            falha.codigoSql());
    }
  }
  // The list is emptied so that it holds only the code swaps TrocarCodigoEmUso records during this
  // apply.
  codigosTrocados_.clear();
  ds.ApplyUpdates(-1);
  for (const auto& [tomado, dado] : codigosTrocados_)
    tela_.Mostrar(QStringLiteral("O código %1 foi usado por outro terminal ao mesmo tempo. Este produto foi gravado "
                                   "com o código %2.")
                        .arg(tomado, dado),
                  TipoMensagem::Informacao);
  codigosTrocados_.clear();
  ds.Refresh();
}

bool TRegrasComponentes::TrocarCodigoEmUso(TClientDataSet& ds, const EDatabaseError& falha,
                                           std::vector<ValorCampo>& valores) {
  // Only a duplicate key is handled. Any other refusal answers false and leaves the values as they
  // were.
  if (!falha.ChaveDuplicada()) return false;
  const int codigo = ds.FieldByName(QStringLiteral("CODIGO")).Indice();
  const int dcb = ds.FieldByName(QStringLiteral("DCB")).Indice();
  const QString tomado = ValorComoTexto(valores[codigo]);
  // The next code is computed again from the server and the cache. For example, if "000042" was
  // taken by another terminal, the server's greatest is now 42 and the new code is "000043".
  const int numero = UltimoCodigoEmUso();
  const QString dado = NovoCodigo(EstadoSessao.PrefixoCodigo, numero);
  // If the code computed is the one just refused, another try would change nothing.
  if (dado == tomado) return false;
  valores[codigo] = dado;
  // DCB follows the code only when it was null or equal to the refused code.
  if (EhNulo(valores[dcb]) || ValorComoTexto(valores[dcb]) == tomado) valores[dcb] = dado;
  codigosTrocados_.emplace_back(tomado, dado);
  // An owed lot moves with the code, so it is made under the code the row really got.
  SeguirCodigoDoLote(tomado, dado);
  return true;
}

void TRegrasComponentes::SeguirCodigoDoLote(const QString& antigo, const QString& novo) {
  auto devido = lotesDevidos_.find(antigo);
  if (devido == lotesDevidos_.end()) return;
  // The uncertain flag moves with the entry unchanged.
  const bool incerto = devido->second;
  lotesDevidos_.erase(devido);
  lotesDevidos_.emplace(novo, incerto);
}

void TRegrasComponentes::ComponentesAfterCancel(TClientDataSet&) {
  tela_.CodigoSomenteLeitura();
  EstadoSessao.PularChecagemUnidade = true;
  tela_.TravarCampos();
  tela_.HabilitarBotoes();
}

void TRegrasComponentes::ComponentesBeforeDelete(TClientDataSet& ds) {
  // A product deleted is owed no lot.
  const auto devido = lotesDevidos_.find(ds.FieldByName(QStringLiteral("CODIGO")).AsString());
  if (devido != lotesDevidos_.end()) lotesDevidos_.erase(devido);
  EstadoSessao.CriarLotePendente = !lotesDevidos_.empty();
  // The server's lots are deleted directly, using the current row's code, before the product's own
  // deletion is applied in ComponentesAfterDelete.
  RemoverLotes();
}

void TRegrasComponentes::ComponentesAfterDelete(TClientDataSet& ds) {
  ds.ApplyUpdates(0);
  ds.Refresh();
  // With no product left, the lots are closed, matching the guard in RecarregarLotes.
  if (ds.IsEmpty()) dm_.ESTLOTE.Close();
}

void TRegrasComponentes::ComponentesAfterScroll(TClientDataSet& ds) {
  // This is the name that ComponentesBeforePost compares the typed description with.
  EstadoSessao.NomeAnterior = ds.FieldByName(QStringLiteral("COMPONENTE")).AsString();
  // This posts the stock total on the row, so every cursor move also runs the post handlers.
  AtualizarQdeEstoque();
  RecarregarLotes();
}

void TRegrasComponentes::TutorialAfterPost(TClientDataSet& ds) {
  // Each post and each deletion of a Tutorial row is applied and then read again.
  ds.ApplyUpdates(0);
  ds.Refresh();
}

void TRegrasComponentes::TutorialAfterDelete(TClientDataSet& ds) {
  ds.ApplyUpdates(0);
  ds.Refresh();
}

void TRegrasComponentes::AtualizarQdeEstoque() {
  TClientDataSet& c = dm_.Componentes;
  const QString codigo = c.FieldByName(QStringLiteral("CODIGO")).AsString();
  if (codigo.isEmpty()) return;
  TSQLQuery& consulta = dm_.SQLQuery1;
  consulta.Close();
  // A product code holds up to 20 characters and a lot's 13: compared as the longer text, a long
  // code simply finds no lots.
  consulta.SQL = QStringLiteral("Select SUM(SALDOCORRENTE) as TOTALESTOQUE from ESTLOTE where CODIGO = cast(? as varchar(20))");
  consulta.Open({ValorCampo(codigo)});
  double total = 0;
  const ValorCampo soma = consulta.Coluna(QStringLiteral("TOTALESTOQUE"));
  // A null sum, from a product with no lots, or any value not held as DecimalExato, leaves the
  // total at 0.
  if (const auto* d = std::get_if<DecimalExato>(&soma)) total = d->ParaDouble();
  consulta.Close();
  // postAutomatico_ is reset on every way out of this function.
  postAutomatico_ = true;
  try {
    c.Edit();
    c.FieldByName(QStringLiteral("QDEESTOQUE")).SetFloat(total);
    c.Post();
  } catch (const EConexaoPerdida&) {
    // A write the server did not receive (after its one new attempt on a new connection) reaches
    // the move: the clerk is told what stays pending. Refused rows were shown already.
    postAutomatico_ = false;
    throw;
  } catch (...) {
    // Any other failure is swallowed: the record keeps whatever state the post left.
  }
  postAutomatico_ = false;
}

void TRegrasComponentes::RecarregarLotes() {
  TClientDataSet& lotes = dm_.ESTLOTE;
  // Closing first means an empty product list leaves no lots from the previous product open.
  lotes.Close();
  // Without a current product there are no lots to hold: the last deletion leaves them closed.
  if (dm_.Componentes.IsEmpty()) return;
  dm_.SQLDS_EstLote.CommandText =
      QStringLiteral("Select DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOPREVISTO, SALDOCORRENTE, UNIDADE, CODIGOEAN, "
                     "FABRICANTE, VALIDADE, SITUACAO, DENSIDADE, FATORCORRECAO, LABORATORIO, CONTROLADA from ESTLOTE "
                     "where CODIGO = '") +
      Literal(dm_.Componentes.FieldByName(QStringLiteral("CODIGO")).AsString()) + QLatin1Char('\'');
  lotes.Open();
}

QString TRegrasComponentes::AcharLab(const QString& cnpj) {
  TSQLQuery& consulta = dm_.SQLQuery1;
  consulta.Close();
  consulta.SQL = QStringLiteral("Select LABORATORIO, LOJA from TABLAB where LOJA = ?");
  consulta.Open({ValorCampo(cnpj)});
  const QString loja = ValorComoTexto(consulta.Coluna(QStringLiteral("LOJA")));
  // The result is empty unless the LOJA read equals the given cnpj.
  const QString laboratorio = loja == cnpj ? ValorComoTexto(consulta.Coluna(QStringLiteral("LABORATORIO"))) : QString();
  consulta.Close();
  return laboratorio;
}

void TRegrasComponentes::CriarLoteInicial(bool incerto) {
  TClientDataSet& c = dm_.Componentes;
  // Each field is passed as its text.
  auto campo = [&c](const char* nome) -> ValorCampo { return c.FieldByName(QLatin1String(nome)).AsString(); };
  const QString descricao = c.FieldByName(QStringLiteral("COMPONENTE")).AsString();
  try {
    // An uncertain lot is first looked up as a '-' lot of this code, and the insert is skipped if
    // one exists.
    if (incerto) {
      // The last attempt's answer was lost: a lot it made is not made twice.
      TSQLQuery& consulta = dm_.SQLQuery1;
      consulta.SQL = QStringLiteral("select count(*) as LOTES from ESTLOTE where CODIGO = cast(? as varchar(20)) and LOTE = '-'");
      consulta.Open({campo("CODIGO")});
      const bool feito = ValorComoTexto(consulta.Coluna(QStringLiteral("LOTES"))) != QStringLiteral("0");
      consulta.Close();
      if (feito) return;
    }
    const QString fornecedor = AcharLab(EstadoSessao.CnpjEstacao);
    const QString laboratorio = AcharLab(EstadoSessao.CnpjEstacao);
    TSQLQuery& comando = dm_.SQLQuery1;
    // ColunasLoteInicial must name, in order, the 19 values listed. Eight of them are the
    // placeholders filled below, in the order of the vector.
    comando.SQL = QStringLiteral("INSERT INTO ESTLOTE (") + EstadoSessao.ColunasLoteInicial +
                  QStringLiteral(") VALUES (?, '-', ?, ?, 1000000, 1000000, ?, ?, '', ?, 'Estoque', 1, 1, ?, ?, NULL, "
                                 "NULL, NULL, NULL)");
    comando.ExecSQL({ValorCampo(descricao), ValorCampo(fornecedor), campo("CODIGO"), campo("UNID"), campo("DCB"),
                     ValorCampo(ValidadeInicial(QDate::currentDate())), ValorCampo(laboratorio), campo("CONTROLADA")});
  } catch (const EConexaoPerdida&) {
    // The entry comes back marked uncertain, so the next try first checks whether this insert
    // reached the server.
    lotesDevidos_.emplace(c.FieldByName(QStringLiteral("CODIGO")).AsString(), true);  // made at a later post
    EstadoSessao.CriarLotePendente = true;
    throw;
  } catch (const std::exception&) {
    // Any other failure is shown to the clerk, and the lot is not tried again.
    const QChar aspas = QLatin1Char('"');
    tela_.Mostrar(QStringLiteral("Erro ao tentar incluir estoque para ") + aspas + QLatin1Char('\'') + descricao +
                    QLatin1Char('\'') + aspas + QStringLiteral(". Insira o estoque manualmente acessando a ") + aspas +
                    QStringLiteral("Tela Posição Atual do Estoque") + aspas + QLatin1Char('.'),
                  TipoMensagem::Informacao);
  }
}

void TRegrasComponentes::RemoverLotes() {
  TSQLQuery& comando = dm_.SQLQuery1;
  // Every lot with the current product's code is deleted.
  comando.SQL = QStringLiteral("DELETE FROM ESTLOTE WHERE CODIGO = cast(? as varchar(20))");
  comando.ExecSQL({ValorCampo(dm_.Componentes.FieldByName(QStringLiteral("CODIGO")).AsString())});
}
