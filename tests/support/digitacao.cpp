// Typing into the program's boxes key by key, and filling in the login panel.
#include "digitacao.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "shell/painel_login.h"

void DigitarNaCaixa(QWidget* alvo, const QString& texto) {
  for (QChar c : texto) {
    // ASCII letters and digits send their upper-case key code, so 'a' and 'A' both send key 65
    // with their own text. Every other character, accented ones included, is sent as `Key_unknown`
    // carrying only its text.
    const int tecla = c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
    QKeyEvent pressiona(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
    QKeyEvent solta(QEvent::KeyRelease, pressiona.key(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(alvo, &pressiona);
    QApplication::sendEvent(alvo, &solta);
  }
}

// Only the name box is given focus. The password box gets its keys because `sendEvent` delivers
// straight to the widget. Enter is clicked in each box after its text.
void PreencherLogin(TPainelLogin* login, const QString& nome, const QString& senha) {
  login->EditNome->setFocus();
  DigitarNaCaixa(login->EditNome, nome);
  QTest::keyClick(login->EditNome, Qt::Key_Return);
  DigitarNaCaixa(login->EditSenhaU, senha);
  QTest::keyClick(login->EditSenhaU, Qt::Key_Return);
}
