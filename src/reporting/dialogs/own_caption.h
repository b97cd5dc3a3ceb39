// The own look's title bar, painted by the dialog itself in place of the window manager's.
#pragma once

#include <QColor>
#include <QWidget>

class QToolButton;

// Bands of 2 pixels darkening from the start colour, framed in dark grey, the title in the bold
// caption font and a close box; dragging the bar moves the window as a caption would.
class TOwnCaption : public QWidget {
 public:
  TOwnCaption(QWidget* window, const QFont& titleFont);

  // The colour of band `band` (0 at the top) of an active or inactive caption.
  static QColor BandColour(bool active, int band);
  QToolButton* CloseBox() const { return close_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* close_;
  QPoint pressedAt_;  // the pointer's place in the window when the drag started
};
