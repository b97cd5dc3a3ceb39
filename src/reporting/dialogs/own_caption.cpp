// The bar follows its window's activation: blue bands while the dialog is active, grey otherwise.
#include "own_caption.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {
constexpr int kHeight = 22;
}

// The close button closes the window. The filter on the window repaints the bar when its
// activation or title changes.
TOwnCaption::TOwnCaption(QWidget* window, const QFont& titleFont) : QWidget(window) {
  setObjectName(QStringLiteral("VG_CAPTION"));
  QFont bold = titleFont;
  bold.setWeight(QFont::Bold);
  setFont(bold);
  setFixedHeight(kHeight);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("VG_CLOSE"));
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setAutoRaise(true);
  close_->setFocusPolicy(Qt::NoFocus);
  // An 18 px square inside the 22 px bar, kept 2 px from the top and right edges by resizeEvent.
  close_->setFixedSize(kHeight - 4, kHeight - 4);
  connect(close_, &QToolButton::clicked, window, &QWidget::close);
  window->installEventFilter(this);
}

// Each band darkens all three channels by 4%, truncated: active band 0 is (130,154,194), band 1 is
// (124,147,186); grey 151 becomes 144.
QColor TOwnCaption::BandColour(bool active, int band) {
  int r = active ? 130 : 151, g = active ? 154 : 151, b = active ? 194 : 151;
  for (int i = 0; i < band; ++i) {
    r = static_cast<int>(r * 0.96);
    g = static_cast<int>(g * 0.96);
    b = static_cast<int>(b * 0.96);
  }
  return QColor(r, g, b);
}

QSize TOwnCaption::sizeHint() const {
  // The title's width plus three bar heights (66 px) of room for the margin and the close button.
  return {fontMetrics().horizontalAdvance(window()->windowTitle()) + 3 * kHeight, kHeight};
}

void TOwnCaption::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool active = window()->isActiveWindow();
  // 2 px stripes, one band each: the 22 px bar paints bands 0 to 10, darkening downwards.
  for (int y = 0, band = 0; y < height(); y += 2, ++band) painter.fillRect(0, y, width(), 2, BandColour(active, band));
  painter.setPen(Qt::darkGray);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(active ? QColor(Qt::white) : QColor(212, 208, 200));
  // The text keeps 6 px on the left and a bar height on the right, clear of the close button.
  painter.drawText(rect().adjusted(6, 0, -kHeight, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, window()->windowTitle());
}

void TOwnCaption::resizeEvent(QResizeEvent*) { close_->move(width() - close_->width() - 2, 2); }

void TOwnCaption::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Moved by the dialog itself: the window manager's move of a frameless window (startSystemMove)
  // lands openbox's windows at twice their distance from the screen's corner.
  pressedAt_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void TOwnCaption::mouseMoveEvent(QMouseEvent* event) {
  // Keeps the press offset under the cursor: pressed 40 px right of the frame's left edge with the
  // cursor at x 500, the window's left goes to 460.
  if (event->buttons() & Qt::LeftButton) window()->move(event->globalPosition().toPoint() - pressedAt_);
}

bool TOwnCaption::eventFilter(QObject*, QEvent* event) {
  // Returning false lets the window handle these events as usual.
  if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange) update();
  return false;
}
