// The rules of the product boxes: what entering, leaving and keys do in each box. Colours follow
// the active control (painel_componentes.cpp), so the rules do not paint.
#include <QKeyEvent>
#include <QTimer>

#include "controle_ativo.h"
#include "painel_componentes.h"
#include "teclas_retidas.h"
#include "vinculo_campo.h"
#include "data/dm.h"
#include "data/texto_normal.h"
#include "comum/estado_sessao.h"
#include "comum/mensagens.h"

// codigoExclusao holds when Edit1 has text. Enter without it unlocks the fields and moves on. With
// it, Enter moves on only if DBEdit1 is already enabled; otherwise it shows the message and
// returns false, so the key goes on unhandled. Esc is always swallowed.
bool TPainelComponentes::dbedtDCBKeyDown(int tecla) {
  const bool codigoExclusao = Edit1 && !Edit1->text().isEmpty();
  if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
    if (!codigoExclusao) LiberarCampos();
    if (DBEdit1->isEnabled() || !codigoExclusao) {
      ProximaCaixa();
      return true;
    }
    MostrarMensagem(QStringLiteral("Para alterar os dados deste registro, primeiro\r"
                                   "dê um clique no sexto botão do Navegador para\r"
                                   "colocar o arquivo em modo de edição."));
    return false;
  }
  if (tecla != Qt::Key_Escape) return false;
  // Only a record whose code and description are both empty asks to be cancelled. A yes deletes
  // the current record through Edit and Delete; a no keeps focus in the code box.
  if (DBEdit1->text().isEmpty() && DBEdit50->text().isEmpty()) {
    const bool cancelar = PerguntarSimNao(QStringLiteral("Os campos \"Código\" e \"Descrição\" estão em branco,\r"
                                                         "Deseja cancelar esse registro?"));
    if (cancelar) {
      DM->Componentes.Edit();
      DM->Componentes.Delete();
    } else {
      MoverFocoDepois(dbedtDCB);
    }
  }
  return true;
}

void TPainelComponentes::dbedtDCBExit() {
  // The unit check's skip flag is cleared on every exit, even when the dataset is closed.
  EstadoSessao.PularChecagemUnidade = false;
  TClientDataSet& c = DM->Componentes;
  // Nothing is written when the dataset is closed, or when it is empty and not inserting.
  if (!c.Active() || (c.IsEmpty() && c.State() != EstadoDataSet::Insercao)) return;
  // With a code typed and DBEdit50 empty, the typed text goes into both DCB and CODIGO; a DCB of
  // "123" gives CODIGO "123". With both boxes empty, CODIGO gets a generated number. A non-empty
  // DBEdit50 leaves both fields as they are.
  if (!dbedtDCB->text().isEmpty() && DBEdit50->text().isEmpty()) {
    c.Edit();
    c.FieldByName(QStringLiteral("DCB")).SetString(dbedtDCB->text());
    c.FieldByName(QStringLiteral("CODIGO")).SetString(dbedtDCB->text());
    return;
  }
  if (DBEdit50->text().isEmpty()) {
    c.Edit();
    c.FieldByName(QStringLiteral("CODIGO")).SetString(CodigoLivre(ProximoCodigoSuprimento()));
  }
}

// The first number after `ultimo` that no product of the suite has as its code.
QString TPainelComponentes::CodigoLivre(int ultimo) {
  TSQLQuery& consulta = DM->SQLQuery1;
  consulta.SQL = QStringLiteral("select count(*) as EXISTE from COMPONEN where CODIGO = ?");
  // The loop has no upper bound and stops at the first number whose count reads "0". With ultimo
  // 57, it tries "58"; if that is taken it tries "59", and so on.
  for (int numero = ultimo + 1;; ++numero) {
    const QString codigo = QString::number(numero);
    consulta.Open({ValorCampo(codigo)});
    const bool emUso = ValorComoTexto(consulta.Coluna(QStringLiteral("EXISTE"))) != QLatin1String("0");
    consulta.Close();
    if (!emUso) return codigo;
  }
}

int TPainelComponentes::ProximoCodigoSuprimento() {
  TSQLQuery& consulta = DM->SQLQuery1;
  consulta.Close();
  // Only rows outside group 'SUP' with codes shorter than 8 characters count. A maximum that does
  // not read as a whole number, "A12" for example, gives 0, so CodigoLivre starts at 1.
  consulta.SQL = QStringLiteral("select Max(CODIGO) as UltCod from Componen where (GRUPO <> 'SUP') and (char_length(CODIGO) < 8)");
  int numero = 0;
  try {
    consulta.Open();
    bool ok = false;
    numero = ValorComoTexto(consulta.Coluna(QStringLiteral("UltCod"))).toInt(&ok);
    if (!ok) numero = 0;
  } catch (const std::exception&) {
    numero = 0;  // the code query failing gives 0, without a message
  }
  consulta.Close();
  return numero;
}

void TPainelComponentes::DBEdit50Enter() {
  // Entering DBEdit50 enables the description box and hands focus on to it through
  // MoverFocoDepois.
  DBEdit1->setEnabled(true);
  MoverFocoDepois(DBEdit1);
}

void TPainelComponentes::DBEdit1Enter() {
  // A description cannot be entered before a code: the code box is made editable and enabled
  // again, and focus goes back to it.
  if (dbedtDCB->text().isEmpty()) {
    MostrarMensagem(QStringLiteral("Favor digitar o Código do Produto"));
    dbedtDCB->setReadOnly(false);
    dbedtDCB->setEnabled(true);
    MoverFocoDepois(dbedtDCB);
    return;
  }
  EstadoSessao.FecharAoSairDescricao = false;
  DM->Componentes.Edit();
  const QString normal = NormalizarNome(DBEdit1->text());
  // A normalised text that differs from the box is marked as typed through the box's binding, so
  // that the change reaches the field.
  if (normal != DBEdit1->text()) {
    DBEdit1->setText(normal);
    vinculos_.at(DBEdit1)->MarcarDigitado();
  }
  // Selected once the box's own focus handling has run, which would otherwise move the cursor; keys
  // typed meanwhile wait for the selection, or it would take them in and the next key replace them.
  teclas_->Reter();
  QTimer::singleShot(0, DBEdit1, [caixa = DBEdit1, teclas = teclas_] {
    caixa->selectAll();
    teclas->Entregar();
  });
}

void TPainelComponentes::DBEdit1Exit() {
  // Esc pressed in the description (see DBEdit1KeyPress) makes leaving it close the window. The
  // close is queued with a zero timer instead of running inside the focus change.
  if (EstadoSessao.FecharAoSairDescricao) {
    QTimer::singleShot(0, window(), [janela = window()] { janela->close(); });
    return;
  }
  const QString normal = NormalizarNome(DBEdit1->text());
  if (normal == DBEdit1->text()) return;
  DBEdit1->setText(normal);
  vinculos_.at(DBEdit1)->MarcarDigitado();
}

bool TPainelComponentes::DBEdit1KeyPress(QKeyEvent* evento) {
  // An apostrophe is refused with a message and swallowed. Esc only raises the close flag and is
  // passed on.
  if (evento->text() == QLatin1String("'")) {
    MostrarMensagem(QStringLiteral("Favor não utilizar apóstrofos na descrição do produto"));
    return true;
  }
  if (evento->key() == Qt::Key_Escape) EstadoSessao.FecharAoSairDescricao = true;
  return false;
}

void TPainelComponentes::DBCBUnidExit() {
  // The skip flag is used up by one exit and then cleared.
  if (EstadoSessao.PularChecagemUnidade) {
    EstadoSessao.PularChecagemUnidade = false;
    return;
  }
  // The unit is lowercased before the lookup and stored that way in the box, Unid and Unid_Venda;
  // typing "KG" stores "kg". An unknown unit keeps focus in the box.
  const QString unidade = DBCBUnid->currentText().toLower();
  TClientDataSet& unidades = DM->Unidades;
  unidades.Open();
  if (!unidades.Locate(QStringLiteral("UNIDADE"), unidade)) {
    unidades.Close();
    MostrarMensagem(QStringLiteral("Unidade não especificada na Tabela de Unidades."));
    MoverFocoDepois(DBCBUnid);
    return;
  }
  DBCBUnid->setEditText(unidade);
  TClientDataSet& c = DM->Componentes;
  c.Edit();
  c.FieldByName(QStringLiteral("Unid")).SetString(unidade);
  c.FieldByName(QStringLiteral("Unid_Venda")).SetString(unidade);
  unidades.Close();
  if (DBEdit25->isEnabled() && DBEdit25->isVisible()) MoverFocoDepois(DBEdit25);
  EstadoSessao.PularChecagemUnidade = false;
}

void TPainelComponentes::DBEdit2Enter() {
  // Without cost access, the cost box cannot keep focus: entering or leaving it sends focus to the
  // code box.
  if (!EstadoSessao.AcessoCusto) MoverFocoDepois(dbedtDCB);
}

void TPainelComponentes::DBEdit2Exit() {
  if (!EstadoSessao.AcessoCusto) {
    MoverFocoDepois(dbedtDCB);
    return;
  }
  const DecimalExato custo = DM->Componentes.FieldByName(QStringLiteral("CUSTOUNITR")).AsDecimal();
  // At 8 decimal places, 10000 units is 0.0001. A cost of 0.00005 gives 5000 units and is refused;
  // 0.0001 gives exactly 10000 and passes.
  if (custo.ComCasas(8).unidades() < 10000) {
    MostrarMensagem(QStringLiteral("Atenção: O campo \"Custo Unitário\" não pode ser menor que R$ 0,0001. Favor Corrigir!!!"));
    MoverFocoDepois(DBEdit2);
    return;
  }
  EstadoSessao.PularChecagemUnidade = false;
}

void TPainelComponentes::DescricaoGravavel() {
  // Read-only is cleared only while the description box is enabled and visible.
  if (DBEdit1->isEnabled() && DBEdit1->isVisible()) DBEdit1->setReadOnly(false);
}

void TPainelComponentes::FocarDescricao(bool habilitar) {
  // The box is enabled only when asked, and only if it is not already both enabled and visible.
  if (habilitar && !(DBEdit1->isEnabled() && DBEdit1->isVisible())) DBEdit1->setEnabled(true);
  DBEdit1->setFocus(Qt::OtherFocusReason);
  controle_->Sincronizar();  // the window may be inactive, and then Qt sends no focus event
}


