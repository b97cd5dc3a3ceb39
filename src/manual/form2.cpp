// The manual window: activation on the help subject, paging, new and deleted pages, the length
// warning, the layout that follows the window's size, and the geometry kept at closing.
#include "form2.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <cmath>
#include <memory>

#include "caixa_pagina.h"
#include "data/dm.h"
#include "geometria_manual.h"
#include "comum/caminhos_locais.h"
#include "comum/erros.h"
#include "comum/estado_sessao.h"
#include "comum/mensagens.h"

TForm2* Form2 = nullptr;

namespace {

// The limit is counted on the stored text, where each line break takes two characters.
constexpr int kLimiteDaPagina = 1000;
// The outer size, frame included, from which AtivarEMostrar and FormResize work.
const QSize kTamanhoDeProjeto(270, 590);
const QColor kAzulMarinho(0, 0, 128);

// The manual database could not be opened: the user is told, and the window does not open.
class EManualIndisponivel : public ErroAplicacao {
  using ErroAplicacao::ErroAplicacao;
};

QFont Fonte(const char* familia, int pixels, bool negrito = false) {
  QFont fonte{QString::fromLatin1(familia)};
  fonte.setPixelSize(pixels);
  fonte.setBold(negrito);
  return fonte;
}

// A box without border whose background is the window's.
void Achatar(QAbstractScrollArea* caixa, const QColor& fundo) {
  caixa->setFrameShape(QFrame::NoFrame);
  QPalette paleta = caixa->palette();
  paleta.setColor(QPalette::Base, fundo);
  paleta.setColor(QPalette::Text, kAzulMarinho);
  caixa->setPalette(paleta);
}

QMargins MolduraDe(const QWidget* janela) {
  const QRect f = janela->frameGeometry();
  const QRect g = janela->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

}  // namespace

TForm2::TForm2(QWidget* pai)
    : QWidget(pai, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Manual do QUILMORA"));
  // While the window is shown, the program's other windows take no input. ExibirModal also waits
  // on it in a local event loop.
  setWindowModality(Qt::ApplicationModal);
  setFont(Fonte("MS Sans Serif", 11));
  const QColor fundo = palette().color(QPalette::Light);
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, fundo);
  setPalette(paleta);
  setAutoFillBackground(true);

  DBEdit1 = new QTextEdit(this);
  DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
  DBEdit1->setGeometry(6, 6, 242, 51);
  DBEdit1->setReadOnly(true);
  DBEdit1->setFont(Fonte("Arial Rounded MT Bold", 15));
  DBEdit1->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
  DBEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  DBEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Achatar(DBEdit1, fundo);

  DBRichEdit1 = new TCaixaDePagina(this);
  DBRichEdit1->setObjectName(QStringLiteral("DBRichEdit1"));
  DBRichEdit1->setGeometry(6, 64, 242, 460);
  DBRichEdit1->setFont(Fonte("Arial", 13));
  DBRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBRichEdit1->setReadOnly(true);  // until a page is there to write into
  Achatar(DBRichEdit1, fundo);

  BitBtn2 = new QPushButton(this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  BitBtn2->setGeometry(2, 530, 118, 21);
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
  BitBtn1 = new QPushButton(this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(126, 530, 119, 21);
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));

  // Created after the boxes and buttons, the warning frame stacks above them when it is shown.
  MontarAviso();

  PopupMenu1 = new QMenu(this);
  Incluirnovapgina1 = PopupMenu1->addAction(QStringLiteral("Incluir nova página"));
  Incluirnovapgina1->setObjectName(QStringLiteral("Incluirnovapgina1"));
  Excluirpginacorrente1 = PopupMenu1->addAction(QStringLiteral("Excluir página corrente"));
  Excluirpginacorrente1->setObjectName(QStringLiteral("Excluirpginacorrente1"));
  DBRichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DBRichEdit1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& ponto) { PopupMenu1->popup(DBRichEdit1->viewport()->mapToGlobal(ponto)); });

  // The tab order starts in the page text, then goes to the read-only title, then to the forward
  // and back buttons.
  setTabOrder(DBRichEdit1, DBEdit1);
  setTabOrder(DBEdit1, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
  connect(Incluirnovapgina1, &QAction::triggered, this, &TForm2::Incluirnovapgina1Click);
  connect(Excluirpginacorrente1, &QAction::triggered, this, &TForm2::Excluirpginacorrente1Click);
  // textChanged also fires for the pages MostrarTexto shows, so the length warning follows stored
  // pages as well as typing.
  connect(DBRichEdit1, &QPlainTextEdit::textChanged, this, &TForm2::DBRichEdit1Change);

  // The design size is only a start: AtivarEMostrar takes the frame off it, and FormActivate then
  // applies the stored geometry.
  resize(kTamanhoDeProjeto);
}

void TForm2::MontarAviso() {
  Aviso = new QFrame(this);
  Aviso->setObjectName(QStringLiteral("Aviso"));
  // The frame takes the window's width here, and FormResize keeps it so. The height of 173 covers
  // the eight labels, the lowest at 141.
  Aviso->setGeometry(0, 0, width(), 173);
  Aviso->setAutoFillBackground(true);
  QPalette paleta = Aviso->palette();
  paleta.setColor(QPalette::Window, Qt::yellow);
  paleta.setColor(QPalette::WindowText, Qt::black);
  Aviso->setPalette(paleta);
  Aviso->setFont(Fonte("MS Sans Serif", 13, true));
  // Each entry gives the member to fill, its object name, its top in pixels and its text. All
  // labels share the left position 32.
  const struct {
    QLabel** rotulo;
    const char* nome;
    int topo;
    const char* texto;
  } linhas[] = {
      {&Label9, "Label9", 14, "AVISO IMPORTANTE:"},
      {&Label1, "Label1", 32, "Foi ultrapassado o limite de"},
      {&Label2, "Label2", 48, "1000 caracteres por página."},
      {&Label3, "Label3", 65, "O texto excedente não será"},
      {&Label4, "Label4", 81, "gravado no tutorial."},
      {&Label8, "Label8", 106, "SOLUÇAO:"},
      {&Label5, "Label5", 124, "Crie uma nova página e "},
      {&Label6, "Label6", 141, "cole nela o texto excedente."},
  };
  for (const auto& linha : linhas) {
    *linha.rotulo = new QLabel(QString::fromUtf8(linha.texto), Aviso);
    (*linha.rotulo)->setObjectName(QLatin1String(linha.nome));
    (*linha.rotulo)->move(32, linha.topo);
    (*linha.rotulo)->adjustSize();
  }
  // The warning stays hidden until DBRichEdit1Change finds more than kLimiteDaPagina characters.
  Aviso->hide();
}

// The caller is held until the window hides: hideEvent emits Fechada, which ends the local loop.
// When activation fails, nothing is shown and the call returns at once.
void TForm2::ExibirModal() {
  if (!AtivarEMostrar()) return;
  QEventLoop laco;
  connect(this, &TForm2::Fechada, &laco, &QEventLoop::quit);
  // A window hidden before the loop starts has already emitted Fechada, so exec would wait for
  // good without this check.
  if (isVisible()) laco.exec();
}

bool TForm2::AtivarEMostrar() {
  const QMargins moldura = Moldura();
  // Example: margins of 8 pixels left, right and bottom and 31 on top give a client area of 254 by
  // 551.
  resize(kTamanhoDeProjeto - QSize(moldura.left() + moldura.right(), moldura.top() + moldura.bottom()));
  const QScreen* tela = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  // The outer design size is centred on the parent's screen, or on the primary screen when there
  // is no parent. FormActivate moves it to the stored place afterwards.
  if (tela) move(tela->availableGeometry().center() - QPoint(kTamanhoDeProjeto.width() / 2, kTamanhoDeProjeto.height() / 2));
  try {
    FormActivate();
  } catch (const EManualIndisponivel& falha) {
    MostrarMensagem(falha.mensagem(), TipoMensagem::Erro);
    return false;
  } catch (...) {
    ReportarFalha(std::current_exception());
  }
  show();
  return true;
}

// The steps run in this order: stored geometry, bindings, the dataset reopened on the current
// subject, page 1 for a subject without pages, the paging buttons, then edit state so that typing
// writes at once.
void TForm2::FormActivate() {
  const GeometriaManual g = LerGeometriaManual();
  const QMargins moldura = Moldura();
  move(g.esquerda, g.superior);
  // The stored width and height include the frame, which is taken off for the client size.
  resize(g.largura - moldura.left() - moldura.right(), g.altura - moldura.top() - moldura.bottom());

  // The boxes are bound before the dataset opens, so the opening's own signals already show the
  // first page.
  VincularAoManual();
  TClientDataSet& tutorial = DM->Tutorial;
  const QString assunto = EstadoSessao.AssuntoAjuda;
  try {
    // The dataset is closed first, so that the new command text and parameter take effect when it
    // reopens.
    tutorial.Close();
    DM->SQLDS_Tutorial.CommandText =
        QStringLiteral("Select Assunto, Pagina, Texto from TUTORIAL where Assunto = ? order by ASSUNTO, PAGINA");
    DM->SQLDS_Tutorial.Params = {ValorCampo(assunto)};
    tutorial.Open();
  } catch (const std::exception& falha) {
    // Any std::exception from opening becomes EManualIndisponivel. AtivarEMostrar shows it as an
    // error and leaves the window closed.
    throw EManualIndisponivel(QStringLiteral("Não foi possível abrir o manual de operação (%1).\r\n\r\n%2")
                                  .arg(CaminhoLocal(QStringLiteral("c:\\quilmora\\Tutorial.bd")),
                                       QString::fromUtf8(falha.what())));
  }
  tutorial.First();
  // A subject without a stored page gets page 1 appended under it, with the focus in the text box
  // to write it.
  if (tutorial.IsEmpty()) {
    tutorial.Append();
    tutorial.FieldByName(QStringLiteral("ASSUNTO")).SetString(assunto);
    tutorial.FieldByName(QStringLiteral("PAGINA")).SetInteger(1);
    DBRichEdit1->setFocus();
  }
  HabilitarPaginacao();
  tutorial.Edit();
}

// The boxes follow the manual dataset only while this window is the one shown: the start-up
// instance never is.
void TForm2::VincularAoManual() {
  if (vinculada_) return;
  vinculada_ = true;
  TDataSource& fonte = DM->DS_Tutorial;
  connect(&fonte, &TDataSource::DadosMudaram, this, &TForm2::MostrarPagina);
  connect(&fonte, &TDataSource::EstadoMudou, this, &TForm2::MostrarPagina);
  connect(&fonte, &TDataSource::CampoMudou, this, &TForm2::AoMudarCampo);
  connect(&fonte, &TDataSource::AtualizarRegistro, this, &TForm2::GravarTextoDigitado);
  connect(DBRichEdit1, &TCaixaDePagina::Digitado, this, [this] {
    TClientDataSet& tutorial = DM->Tutorial;
    digitado_ = true;
    if (tutorial.State() == EstadoDataSet::Navegacao) tutorial.Edit();
  });
}

void TForm2::MostrarPagina() {
  TClientDataSet& tutorial = DM->Tutorial;
  // A page exists when the dataset is open and is either editing or inserting, or holds a record.
  // Otherwise the text box turns read-only and both boxes are cleared.
  const bool temPagina =
      tutorial.Active() && (tutorial.State() != EstadoDataSet::Navegacao || !tutorial.IsEmpty());
  DBRichEdit1->setReadOnly(!temPagina);
  // The Digitado handler's Edit emits a state change. Returning here keeps the field's older value
  // from overwriting the text just typed.
  if (digitado_ && temPagina && tutorial.State() != EstadoDataSet::Navegacao) return;  // an edit just began
  digitado_ = false;
  DBEdit1->setPlainText(temPagina ? tutorial.FieldByName(QStringLiteral("ASSUNTO")).AsString() : QString());
  DBRichEdit1->MostrarTexto(temPagina ? tutorial.FieldByName(QStringLiteral("TEXTO")).AsString() : QString());
}

void TForm2::AoMudarCampo(int indice) {
  TClientDataSet& tutorial = DM->Tutorial;
  // indice is the field's position in Fields(). Names compare without case, so the SELECT's
  // "Assunto" matches.
  const TCampo& campo = *tutorial.Fields()[indice];
  if (campo.FieldName().compare(QStringLiteral("ASSUNTO"), Qt::CaseInsensitive) == 0) DBEdit1->setPlainText(campo.AsString());
  if (campo.FieldName().compare(QStringLiteral("TEXTO"), Qt::CaseInsensitive) == 0) {
    // A text field set by code replaces what was typed, so the typed mark is cleared.
    digitado_ = false;
    DBRichEdit1->MostrarTexto(campo.AsString());
  }
}

// What was typed is written when the page is posted; the field keeps the first 1000 characters.
void TForm2::GravarTextoDigitado() {
  // Only text the user changed since the page was shown is copied. Otherwise the field keeps its
  // own value.
  if (!digitado_) return;
  TCampo* texto = DM->Tutorial.FindField(QStringLiteral("TEXTO"));
  if (!texto) return;
  texto->SetString(DBRichEdit1->TextoArmazenavel());
  digitado_ = false;
}

void TForm2::HabilitarPaginacao() {
  // Paging needs two pages or more. One page, or a closed dataset, disables both buttons.
  const bool varias = DM->Tutorial.Active() && DM->Tutorial.RecordCount() >= 2;
  BitBtn1->setEnabled(varias);
  BitBtn2->setEnabled(varias);
}

void TForm2::DBRichEdit1Change() {
  // The count uses the stored form: the lines "ab" and "cd" count 6, the break as CR LF. The
  // tooltip shows the count.
  const qsizetype caracteres = DBRichEdit1->TextoArmazenavel().size();
  DBRichEdit1->setToolTip(QString::number(caracteres));
  // Exactly 1000 characters passes; 1001 beeps and shows the warning.
  if (caracteres <= kLimiteDaPagina) {
    Aviso->hide();
    return;
  }
  QApplication::beep();
  emit Bipou();
  Aviso->show();
  // raise keeps the warning above the page box, whose area it shares.
  Aviso->raise();
}

void TForm2::BitBtn1Click() {
  if (DM->Tutorial.Active()) DM->Tutorial.Next();
}

void TForm2::BitBtn2Click() {
  if (DM->Tutorial.Active()) DM->Tutorial.Prior();
}

// The page being written is posted first, so that the highest page number counts it: a subject's
// first page, still unsaved, is followed by page 2.
void TForm2::Incluirnovapgina1Click() {
  TClientDataSet& tutorial = DM->Tutorial;
  if (!tutorial.Active()) return;
  // If this post raises, the new page is not made.
  tutorial.Post();
  const QString assunto = EstadoSessao.AssuntoAjuda;
  TSQLQuery& consulta = DM->SQLQueryTutorial;
  consulta.Close();
  consulta.SQL = QStringLiteral("Select Max(Pagina) as QdePaginas from Tutorial where ASSUNTO = ?");
  consulta.Open({ValorCampo(assunto)});
  const ValorCampo maior = consulta.Coluna(QStringLiteral("QdePaginas"));
  // A null maximum, when no page is stored, gives page 1. A maximum of 3 gives page 4.
  const int pagina = (EhNulo(maior) ? 0 : TextoParaInteiro(ValorComoTexto(maior))) + 1;
  // When the open dataset already holds that page number, the cursor only moves there and no
  // second row is appended.
  if (!tutorial.Locate(QStringLiteral("PAGINA"), ValorCampo(static_cast<std::int64_t>(pagina)))) {
    tutorial.Append();
    tutorial.FieldByName(QStringLiteral("ASSUNTO")).SetString(assunto);
    tutorial.FieldByName(QStringLiteral("PAGINA")).SetInteger(pagina);
    tutorial.Post();
  }
  consulta.Close();
  DBRichEdit1->setFocus();
  HabilitarPaginacao();
}

void TForm2::Excluirpginacorrente1Click() {
  TClientDataSet& tutorial = DM->Tutorial;
  // A closed dataset, or an empty one that is not inserting, has nothing to delete. An unsaved
  // inserted page can still be dropped.
  if (!tutorial.Active() || (tutorial.IsEmpty() && tutorial.State() != EstadoDataSet::Insercao)) return;
  tutorial.Delete();
  HabilitarPaginacao();
}

void TForm2::FormClose() {
  // The geometry is stored with the frame, the same outer form that FormActivate reads back and
  // takes the frame off.
  GravarGeometriaManual({frameGeometry().top(), frameGeometry().left(), TamanhoComMoldura().height(),
                         TamanhoComMoldura().width()});
  DM->Tutorial.Close();
}

// A page the manual database did not take is not dropped silently: the user is told and the text
// stays in the window; closing it again leaves without it.
void TForm2::closeEvent(QCloseEvent* evento) {
  TClientDataSet& tutorial = DM->Tutorial;
  // After a refused post, the next close skips posting, so the window closes without the page.
  if (tutorial.Active() && !gravacaoRecusada_) {
    try {
      tutorial.Post();
    } catch (const std::exception& falha) {
      gravacaoRecusada_ = true;
      evento->ignore();
      MostrarMensagem(QStringLiteral("A página não pôde ser gravada no manual:\r\n%1\r\n\r\nO texto continua na "
                                     "janela. Fechando-a de novo, ele será descartado.")
                          .arg(QString::fromUtf8(falha.what())),
                      TipoMensagem::Aviso, this);
      return;
    }
  }
  // FormClose runs only when the close is accepted: it saves the geometry and closes the dataset.
  evento->accept();
  FormClose();
}

// Every hide, closing included, ends ExibirModal's loop.
void TForm2::hideEvent(QHideEvent* evento) {
  QWidget::hideEvent(evento);
  emit Fechada();
}

void TForm2::resizeEvent(QResizeEvent* evento) {
  QWidget::resizeEvent(evento);
  FormResize();
}

void TForm2::FormResize() {
  // The layout works from the outer size: the design 270 by 590 gives a page box of 246 by 460.
  const QSize total = TamanhoComMoldura();
  const int w = total.width();
  const int h = total.height();
  // Example: a width of 271 gives 135.5, which rounds to 136; a width of 269 gives 134.5, which
  // rounds to 134. With 270, metade is 135, so both buttons are 124 wide, and the forward one
  // starts at 127.
  const int metade = static_cast<int>(std::nearbyint(w / 2.0));  // halves go to the even neighbour
  DBRichEdit1->resize(w - 24, h - 130);
  DBEdit1->resize(w - 24, DBEdit1->height());
  BitBtn2->setGeometry(BitBtn2->x(), h - 60, metade - 11, BitBtn2->height());
  BitBtn1->setGeometry(metade - 8, h - 60, metade - 11, BitBtn1->height());
  // width() is the client width, so the warning spans the inside of the window.
  Aviso->resize(width(), Aviso->height());
}

QMargins TForm2::Moldura() const {
  const QMargins propria = MolduraDe(this);
  if (!propria.isNull() || !parentWidget()) return propria;
  // Before it is shown the window has no frame yet: the main window's, drawn by the same window
  // manager, stands for it.
  return MolduraDe(parentWidget()->window());
}

QSize TForm2::TamanhoComMoldura() const {
  const QMargins m = Moldura();
  return size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void AbrirManual(QWidget* dono) {
  // The window is parented to the owner's top-level window, so it centres on that screen and can
  // borrow its frame. unique_ptr destroys it once ExibirModal returns.
  const auto manual = std::make_unique<TForm2>(dono ? dono->window() : nullptr);
  manual->ExibirModal();
}
