// As on the workstations the suite comes from, Alt with a letter never types that letter.
#include "teclas_alt.h"

#include <QApplication>
#include <QKeyEvent>

bool RecusarTextoComAlt(QKeyEvent* evento) {
  const Qt::KeyboardModifiers modificadores = evento->modifiers();
  if (!(modificadores & Qt::AltModifier) || (modificadores & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  const QString texto = evento->text();
  if (texto.isEmpty() || !texto.at(0).isPrint()) return false;
  QApplication::beep();
  evento->accept();
  return true;
}
