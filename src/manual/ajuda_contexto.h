// Context help on the product screen: a right-click (or the context-menu key) on a control makes
// its help subject current and opens the screen's menu, whose item "Ajuda" opens the manual there.
#pragma once

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QPoint;
class QWidget;
class TPainelComponentes;

class TAjudaDeContexto : public QObject {
 public:
  // Hangs the menu on the product panel and the controls that have a subject.
  TAjudaDeContexto(QWidget* janela, TPainelComponentes& painel);

  QMenu* PopupMenu1;
  QAction* ManualdeOperao1;

  // The controls with a help subject and their subjects, as the manual stores its pages.
  const std::vector<std::pair<QWidget*, QString>>& Assuntos() const { return assuntos_; }

  void ManualdeOperao1Click();

 private:
  void Mostrar(QWidget* origem, const QPoint& ponto);

  QWidget* janela_;
  std::vector<std::pair<QWidget*, QString>> assuntos_;
};
