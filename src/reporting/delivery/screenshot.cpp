// The cursor's image comes from the X server (XFixes); other window systems get no cursor drawn.
#include "screenshot.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <cstdlib>

namespace {

QWidget* MainWindow() {
  // The active window is preferred; otherwise the first visible top-level widget in Qt's order is
  // used.
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) return w;
  return nullptr;
}

// The cursor as the X server shows it, placed by its hot spot; null elsewhere.
QImage CursorImage(QPoint& topLeft) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // Without an X11 connection, as under other window systems, no cursor image is made.
  if (!x11 || !x11->connection()) return {};
  xcb_connection_t* connection = x11->connection();
  // XFixes expects the client to announce its version before any other request. The reply is freed
  // unread.
  free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
  xcb_xfixes_get_cursor_image_reply_t* cursor = xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr);
  if (!cursor) return {};
  QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
  const quint32* pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor);
  for (int y = 0; y < cursor->height; ++y)
    for (int x = 0; x < cursor->width; ++x) image.setPixel(x, y, pixels[y * cursor->width + x]);
  // The image's screen position is the cursor's position minus its hot spot.
  topLeft = QPoint(cursor->x - cursor->xhot, cursor->y - cursor->yhot);
  free(cursor);
  return image;
}

}  // namespace

void FrameFocusedControl(QImage& picture, const QRect& control) {
  QPainter painter(&picture);
  painter.setPen(QColor(255, 0, 0));
  // The first frame lies just outside the control, and the second lies one pixel further out.
  painter.drawRect(control.adjusted(-1, -1, 0, 0));
  painter.drawRect(control.adjusted(-2, -2, 1, 1));
}

QImage CaptureScreen() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return {};
  QWidget* main = MainWindow();
  QScreen* screen = main && main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QRect area = screen->availableGeometry().isValid() ? screen->availableGeometry() : screen->geometry();
  // `grabWindow(0, …)` takes coordinates relative to the screen, so the work area's offset within
  // the screen is passed.
  const QPoint origin = area.topLeft() - screen->geometry().topLeft();
  QImage picture = screen->grabWindow(0, origin.x(), origin.y(), area.width(), area.height()).toImage().convertToFormat(QImage::Format_RGB32);
  if (picture.isNull()) return {};
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->isVisible())
    FrameFocusedControl(picture, QRect(focus->mapToGlobal(QPoint(0, 0)) - area.topLeft(), focus->size()));
  QPoint cursorAt;
  const QImage cursor = CursorImage(cursorAt);
  if (!cursor.isNull()) {
    QPainter painter(&picture);
    // The cursor, given in global coordinates, is shifted the same way.
    painter.drawImage(cursorAt - area.topLeft(), cursor);
  }
  return picture;
}
