// Main window lifecycle: creation reads the site configuration, activation prepares and locks the screen.
#include "form_morvane.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "config/configuracao_site.h"
#include "data/dm.h"
#include "cores_campos.h"
#include "diario_de_pendentes.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "marcador_em_uso.h"
#include "screen/cores.h"
#include "screen/teclas_alt.h"
#include "comum/mensagens.h"

TFormMorvane* FormMorvane = nullptr;

namespace {

const char* const kColunasLoteInicial =
    "DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOPREVISTO, SALDOCORRENTE, UNIDADE, CODIGOEAN,FABRICANTE, VALIDADE, "
    "SITUACAO, DENSIDADE, FATORCORRECAO, LABORATORIO, CONTROLADA, PRECOCUSTO, PRECOVENDA, ESTOQUECUSTO, ESTOQUEVENDA";

}  // namespace

TFormMorvane::TFormMorvane(QWidget* pai) : QWidget(pai), ArgumentosLinhaDeComando(QCoreApplication::arguments().mid(1)) {
  setObjectName(QStringLiteral("FormMorvane"));
  setWindowTitle(QStringLiteral("Cadastro de Produtos e Suprimentos de Uso Interno"));
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPixelSize(11);
  setFont(fonte);
  PainelComponentes = new TPainelComponentes(this);
  PainelComponentes->hide();
  PainelLogin = new TPainelLogin(this);
  PainelSenha = new TPainelSenha(this, *PainelComponentes);
  PainelComponentes->Edit1 = PainelSenha->Edit1;
  AjudaDeContexto = new TAjudaDeContexto(this, *PainelComponentes);
  PainelComponentes->AtribuirPapelCancelar = [this](QPushButton* botao) { BotaoCancelar = botao; };
  connect(PainelComponentes->BotApagarComp, &QPushButton::clicked, PainelSenha, &TPainelSenha::BotApagarCompClick);
  connect(PainelLogin->BotOkSenha, &QPushButton::clicked, this, &TFormMorvane::EfetuarLogin);
  connect(PainelLogin->BotCancSenha, &QPushButton::clicked, this, &TFormMorvane::BotCancSenhaClick);
  connect(PainelComponentes->BotFecharComp, &QPushButton::clicked, this, &QWidget::close);
  qApp->installEventFilter(this);
  Timer2 = new QTimer(this);
  Timer2->setInterval(60000);
  connect(Timer2, &QTimer::timeout, this, &TFormMorvane::Timer2Timer);
  Timer2->start();
  try {
    FormCreate();
  } catch (...) {
    ReportarFalha(std::current_exception());
  }
}

void TFormMorvane::FormCreate() {
  resize(800, 600);
  if (const QScreen* tela = QGuiApplication::primaryScreen())
    move(tela->availableGeometry().center() - rect().center());
  if (!CarregarConfiguracao()) {
    MostrarMensagem(QStringLiteral("Arquivo QUILMORA.INI não encontrado. Execute o programa Kelvor.exe para criá-lo."));
    std::exit(0);
  }
  PintarFundo(this, EstadoSessao.CorFundoTelas);
}

void TFormMorvane::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  if (ativada_) return;
  ativada_ = true;
  // Runs once the window is on screen, as an event of its own, so that a failure is reported by
  // the application object like that of any other event.
  QMetaObject::invokeMethod(this, &TFormMorvane::AtivarPrimeiraVez, Qt::QueuedConnection);
}

void TFormMorvane::AtivarPrimeiraVez() {
  struct AoTerminar {
    TFormMorvane* janela;
    ~AoTerminar() { emit janela->AtivacaoTerminada(); }
  } aviso{this};
  try {
    FormActivate();
    ativacaoConcluida_ = true;
  } catch (...) {
    TravarTelaAposFalha();
    throw;
  }
}

void TFormMorvane::FormActivate() {
  EstadoSessao.ColunasLoteInicial = QLatin1String(kColunasLoteInicial);
  LerCoresDosCampos();
  PainelComponentes->PintarCaixasNormais();
  EstadoSessao.ProdutoNovo = false;
  EstadoSessao.CriarLotePendente = false;
  EstadoSessao.PularChecagemUnidade = false;
  EstadoSessao.ExclusaoPendente = false;
  PainelComponentes->VincularCampos(DM->DS_Componentes, DM->DS_CompNome);
  if (!RegrasComponentes) {
    RegrasComponentes = std::make_unique<TRegrasComponentes>(*DM, *PainelComponentes,
                                                             static_cast<int>(ArgumentosLinhaDeComando.size()));
    RegrasComponentes->Instalar();
  }
  DM->Componentes.Open();
  // Changes a signal ended the last run with go to the server before anything else.
  RetomarDiarioDePendentes(DM->Componentes, ArgumentosLinhaDeComando.isEmpty());
  AplicarLinhaDeComando();
  PintarFundo(PainelComponentes, EstadoSessao.CorFundoTelas);
  PainelComponentes->show();
  PainelComponentes->TravarCampos();
  PreencherUnidades();
  PainelComponentes->DesabilitarBotoes();
  PainelLogin->setGeometry(152, 109, 331, 130);
  PainelLogin->show();
  PainelLogin->raise();
  if (PainelLogin->EditNome->isEnabled() && PainelLogin->EditNome->isVisible()) PainelLogin->EditNome->setFocus();
  BotaoCancelar = PainelLogin->BotCancSenha;
  PainelComponentes->DBNavigator1->setEnabled(false);
}

void TFormMorvane::BotCancSenhaClick() {
  PainelLogin->hide();
  close();
}

// The command line: none; "3" and a product code (a new product); or a product code (that product only).
void TFormMorvane::AplicarLinhaDeComando() {
  const QStringList& argumentos = ArgumentosLinhaDeComando;
  if (argumentos.isEmpty()) return;
  if (argumentos.first() == QLatin1String("3")) {
    CriarProdutoComCodigo(argumentos.value(1));
    return;
  }
  DM->Componentes.Close();
  DM->SQLDS_Componen.CommandText = ComandoProdutoUnico(argumentos.first());
  RegrasComponentes->TelaDeUmProduto = true;
  DM->Componentes.Open();
}

// A new product started by another program: the insert rules give it a code and post it to the
// server at once, the product staying the current record; the given code then replaces that code
// on the server's row as an edit of the key.
void TFormMorvane::CriarProdutoComCodigo(const QString& codigo) {
  TClientDataSet& c = DM->Componentes;
  c.Append();
  if (codigo.isEmpty()) return;
  c.Edit();
  c.FieldByName(QStringLiteral("CODIGO")).SetString(codigo);
  c.FieldByName(QStringLiteral("DCB")).SetString(codigo);
  c.Post();
}

// The unit box lists the units in the order of the unit dataset.
void TFormMorvane::PreencherUnidades() {
  QComboBox* caixa = PainelComponentes->DBCBUnid;
  const QString texto = caixa->currentText();
  caixa->clear();
  DM->Unidades.Open();
  DM->Unidades.First();
  while (!DM->Unidades.Eof()) {
    caixa->addItem(DM->Unidades.FieldByName(QStringLiteral("UNIDADE")).AsString());
    DM->Unidades.Next();
  }
  DM->Unidades.Close();
  caixa->setEditText(texto);
}

// An activation that failed part-way leaves nobody signed in: nothing on the screen may be used.
void TFormMorvane::TravarTelaAposFalha() {
  PainelComponentes->DesabilitarBotoes();
  PainelComponentes->TravarCampos();
  PainelComponentes->DBNavigator1->setEnabled(false);
  PainelComponentes->setEnabled(false);
}

void TFormMorvane::FormClose() {
  Timer2->stop();  // no stamp after the window has closed
  ApagarMarcadorEmUso();
  PainelComponentes->HabilitarBotoes();
  PainelComponentes->LiberarCampos();
  if (DM) {
    DM->Componentes.Close();
    DM->Componentes.Filtered = false;
    DM->ESTLOTE.Close();
  }
  PainelComponentes->hide();
}

void TFormMorvane::closeEvent(QCloseEvent* evento) {
  if (!fecharSemPerguntar_ && !PodeFecharComPendentes()) {
    evento->ignore();
    return;
  }
  FormClose();
  evento->accept();
}

bool TFormMorvane::PodeFecharComPendentes() {
  if (!DM || !DM->Componentes.Active() || DM->Componentes.ChangeCount() == 0) return true;
  try {
    DM->Componentes.ApplyUpdates(-1);
  } catch (const std::exception&) {
    // still no server: the question below says what is at stake
  }
  if (DM->Componentes.ChangeCount() == 0) return true;
  return PerguntarSimNao(QStringLiteral("Há alterações de produtos que não foram gravadas no servidor. Se o programa for "
                                        "fechado agora, elas serão perdidas.\r\nDeseja fechar assim mesmo?"));
}

void TFormMorvane::EncerrarPorSinal() {
  if (fecharSemPerguntar_) return;
  fecharSemPerguntar_ = true;
  // Changes the user was told are pending are written now, or kept for the next start.
  if (DM) GuardarPendentesAoEncerrar(DM->Componentes, DM->SQLConnection1.Vigia());
  if (!QApplication::activeModalWidget()) {
    close();
    return;
  }
  // A dialog waits for an answer: its loop would outlive the window, so the program ends here.
  FormClose();
  std::exit(0);
}

// Keys that belong to the window rather than to one control: Esc presses the button holding the
// cancel role, and Alt with a letter presses the product panel's button marked with that letter.
bool TFormMorvane::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() != QEvent::KeyPress) return false;
  auto* alvo = qobject_cast<QWidget*>(objeto);
  if (!alvo || alvo->window() != this || QApplication::activeModalWidget()) return false;
  return TratarTecla(static_cast<QKeyEvent*>(evento));
}

bool TFormMorvane::TratarTecla(QKeyEvent* evento) {
  if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
    if (!BotaoCancelar || !BotaoCancelar->isEnabled()) return false;
    BotaoCancelar->click();
    return true;
  }
  // Alt with a letter, or with "+", which a keyboard gives as Shift+"=" or on its keypad: the key
  // says which, the text may be empty while Alt is held. One that no button takes types nothing.
  if (!(evento->modifiers() & Qt::AltModifier)) return false;
  const int tecla = evento->key();
  QChar letra;
  if (tecla >= Qt::Key_A && tecla <= Qt::Key_Z)
    letra = QChar(u'a' + (tecla - Qt::Key_A));
  else if (tecla == Qt::Key_Plus)
    letra = QLatin1Char('+');
  if (!letra.isNull() && PainelComponentes->AcionarAtalho(letra)) return true;
  return RecusarTextoComAlt(evento);
}

void TFormMorvane::resizeEvent(QResizeEvent* evento) {
  QWidget::resizeEvent(evento);
  PainelComponentes->setGeometry(rect());
}
