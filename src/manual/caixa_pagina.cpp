// A text that code page 1252 cannot hold is refused whole, as the product boxes refuse it.
#include "caixa_pagina.h"

#include <QKeyEvent>
#include <QMimeData>

#include "screen/teclas_alt.h"
#include "comum/texto_1252.h"

namespace {

// An empty text passes. So a key that types nothing, such as an arrow or a shortcut, is never
// refused here.
bool CabeTodoEmCp1252(const QString& texto) {
  for (QChar c : texto)
    if (!CabeEmCp1252(c)) return false;
  return true;
}

}  // namespace

TCaixaDePagina::TCaixaDePagina(QWidget* pai) : QPlainTextEdit(pai) {
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // MostrarTexto sets mostrando_ around its setPlainText, so only changes by the user emit
    // Digitado.
    if (!mostrando_) emit Digitado();
  });
}

void TCaixaDePagina::MostrarTexto(const QString& armazenado) {
  QString texto = armazenado;
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Both sides are brought to '\n' line ends before they are compared. Showing the same text again
  // then skips setPlainText, which would reset the cursor and the undo history.
  if (texto == document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'))) return;
  mostrando_ = true;
  setPlainText(texto);
  mostrando_ = false;
}

QString TCaixaDePagina::TextoArmazenavel() const {
  QString texto = document()->toRawText();
  // A text of three lines stores two CR LF pairs, so each break counts as two characters.
  texto.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n")).replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  return texto;
}

void TCaixaDePagina::keyPressEvent(QKeyEvent* evento) {
  if (RecusarTextoComAlt(evento)) return;
  if (!CabeTodoEmCp1252(evento->text())) {
    // The keystroke is accepted without reaching the base class, so nothing of it is typed.
    evento->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(evento);
}

void TCaixaDePagina::inputMethodEvent(QInputMethodEvent* evento) {
  if (!CabeTodoEmCp1252(evento->commitString())) {
    evento->accept();
    return;
  }
  QPlainTextEdit::inputMethodEvent(evento);
}

void TCaixaDePagina::insertFromMimeData(const QMimeData* origem) {
  // A paste or drop with one character outside the code page inserts nothing. Data without text
  // goes on to the base class.
  if (origem && origem->hasText() && !CabeTodoEmCp1252(origem->text())) return;
  QPlainTextEdit::insertFromMimeData(origem);
}
