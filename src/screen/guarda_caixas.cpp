// The guard's filter comes before the box's own handling and before its binding, so that a refused
// change neither reaches the text nor starts an edit of the record.
#include "guarda_caixas.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

GuardaDeCaixas::GuardaDeCaixas(QObject* pai, std::function<bool(QWidget*)> alteravel,
                               std::function<bool(QWidget*, const QKeyEvent*)> alteraTexto)
    : QObject(pai), alteravel_(std::move(alteravel)), alteraTexto_(std::move(alteraTexto)) {}

void GuardaDeCaixas::Guardar(QWidget* caixa) {
  caixas_[caixa] = caixa;
  caixa->installEventFilter(this);
  if (auto* combo = qobject_cast<QComboBox*>(caixa); combo && combo->lineEdit()) {
    caixas_[combo->lineEdit()] = caixa;
    combo->lineEdit()->installEventFilter(this);
  }
}

bool GuardaDeCaixas::eventFilter(QObject* objeto, QEvent* evento) {
  const auto achada = caixas_.find(objeto);
  if (achada == caixas_.end()) return false;
  switch (evento->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // The middle button pastes the primary selection into the box under the pointer.
      return static_cast<QMouseEvent*>(evento)->button() == Qt::MiddleButton && !alteravel_(achada->second);
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      if (alteravel_(achada->second)) return false;
      evento->ignore();
      return true;
    case QEvent::InputMethod:
      return !alteravel_(achada->second);
    case QEvent::KeyPress: {
      auto* tecla = static_cast<QKeyEvent*>(evento);
      if (alteravel_(achada->second) || !alteraTexto_(achada->second, tecla)) return false;
      QApplication::beep();
      return true;
    }
    default:
      return false;
  }
}
