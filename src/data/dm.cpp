// Creation of the main data module.
#include "dm.h"

#include "banco_central.h"
#include "comum/erros.h"

// This stays null until something assigns it.
TDM* DM = nullptr;

TDM::TDM()
    : SQLConnection1(QStringLiteral("IBConnection"), QStringLiteral("127.0.0.1:c:\\quilmora\\dados\\quilmora.bd"),
                     QStringLiteral("WIN1252")),
      SQLConTutorial(QStringLiteral("IBConnectionTutorial"), QStringLiteral("c:\\quilmora\\Tutorial.bd"), QString()) {
  // Fields are defined before the connection is set up.
  DefinirCampos();
  SQLDS_CompNome.SeguirVersoes = false;  // the search reads the name list afresh at every opening
  // A failure here is reported rather than thrown, so the module is still built.
  try {
    DataModuleCreate();
  } catch (...) {
    ReportarFalha(std::current_exception());
  }
}

void TDM::DataModuleCreate() {
  ApontarParaBancoCentral(SQLConnection1);
}

void TDM::FalarCom(Interlocutor& interlocutor) {
  // The same handler goes on each of these seven datasets. It captures interlocutor by reference,
  // so the interlocutor must outlive every refusal they may report.
  for (TClientDataSet* dataset : {&Componentes, &CompNome, &ESTLOTE, &Unidades, &Usuarios, &Estacoes, &Tutorial})
    dataset->AoRecusarLinhas = [&interlocutor](TClientDataSet& ds, const std::vector<LinhaRecusada>& recusadas) {
      interlocutor.Mostrar(TextoDasLinhasRecusadas(ds, recusadas), TipoMensagem::Erro);
    };
}

void TDM::DefinirCampos() {
  Componentes.DefinirCampo(QStringLiteral("CODIGO"), true, true);
  // These are display formats: two decimal places, four decimal places, and whole numbers with
  // grouping.
  const QString dinheiro = QStringLiteral("#,###,##0.00");
  const QString quatroCasas = QStringLiteral("#,###,##0.0000");
  const QString inteiro = QStringLiteral("#,###,##0");
  for (const char* nome : {"CUSTOUNITUS", "CUSTOUNITR", "MULTIPLICADOR", "PRECOUS", "PRECOR", "ICMS", "DENSIDADE"})
    Componentes.DefinirCampo(QLatin1String(nome), false, false, dinheiro);
  for (const char* nome : {"DIVISORUNID", "QDEESTOQUE", "ESTOQUECRITICO", "ESTOQUEMAXIMO"})
    Componentes.DefinirCampo(QLatin1String(nome), false, false, inteiro);
  for (const char* nome : {"FATORCORRECAO", "DOSAGEMMIN", "DOSAGEMMAX", "DOSEMINPERC", "DOSEMAXPERC", "FATORDILUICAO",
                           "MEQ", "BC", "CUSTOFIXO", "DESCONTO", "ALIQIPI", "ALIQISS", "BASEICMS", "LUCROST", "ICMSECF",
                           "CST"})
    Componentes.DefinirCampo(QLatin1String(nome), false, false, quatroCasas);

  CompNome.DefinirCampo(QStringLiteral("CODIGO"), true, true);

  // Three fields take the same two flags in one loop. LABORATORIO and VALIDADE differ from them.
  for (const char* nome : {"DESCRICAO", "LOTE", "FORNECEDOR"}) ESTLOTE.DefinirCampo(QLatin1String(nome), true, true);
  ESTLOTE.DefinirCampo(QStringLiteral("LABORATORIO"), false, true);
  ESTLOTE.DefinirCampo(QStringLiteral("VALIDADE"), false, false, QString(), QStringLiteral("!99/99/00;1;_"));

  Unidades.DefinirCampo(QStringLiteral("UNIDADE"), false, true);
  Usuarios.DefinirCampo(QStringLiteral("USUARIO"), true, true);
  Estacoes.DefinirCampo(QStringLiteral("ESTACAO"), false, true);
  DSP_Estacoes.ChavesDoServidor = true;
  Tutorial.DefinirCampo(QStringLiteral("ASSUNTO"), true);
  Tutorial.DefinirCampo(QStringLiteral("PAGINA"), true, true);
}
