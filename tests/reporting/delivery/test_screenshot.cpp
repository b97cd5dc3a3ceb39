// The picture that travels with a report: taken from the screen with the focused control framed in
// red, reduced to 256 colours and written as an indexed PNG that Qt's decoder and Debian's
// pngcheck read back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "delivery/png_writer.h"
#include "delivery/screenshot.h"

namespace {

// Holds the type and the declared data length of one chunk, as read by Chunks.
struct PngChunk {
  QByteArray Type;
  qsizetype Length;
};

std::vector<PngChunk> Chunks(const QByteArray& png) {
  std::vector<PngChunk> chunks;
  // Reading starts after the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte
  // type, its data and a 4-byte CRC, so the next chunk begins 12 + length further on. An IHDR
  // chunk of length 13 moves `at` from 8 to 33.
  for (qsizetype at = 8; at + 12 <= png.size();) {
    const auto* b = reinterpret_cast<const unsigned char*>(png.constData() + at);
    // The first byte is widened before its 24-bit shift, so a high top bit cannot pass through a
    // signed int shift.
    const qsizetype length = (qsizetype(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    chunks.push_back({png.mid(at + 4, 4), length});
    at += 12 + length;
  }
  return chunks;
}

QString PngCheck(const QString& path) {
  QProcess check;
  check.start(QStringLiteral("pngcheck"), {path});
  check.waitForFinished(30000);
  // Returning pngcheck's own output on failure means a failed comparison prints what it complained
  // about.
  return check.exitCode() == 0 ? QStringLiteral("OK") : QString::fromUtf8(check.readAllStandardOutput());
}

// Four colours need no approximation, so the decoded picture must equal the original pixel for
// pixel.
TEST(ScreenshotPng, AFourColourPictureRoundTripsExactly) {
  QImage picture(64, 48, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 30), qRgb(255, 255, 255)};
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, colours[(x / 7 + y / 5) % 4]);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Screenshot.png"));
  ASSERT_TRUE(WritePng(picture, path));
  EXPECT_EQ(PngCheck(path), QStringLiteral("OK"));
  QImage read(path);
  ASSERT_FALSE(read.isNull());
  EXPECT_EQ(read.format(), QImage::Format_Indexed8);
  EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), picture);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::vector<PngChunk> chunks = Chunks(file.readAll());
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks[0].Type, "IHDR");
  EXPECT_EQ(chunks[1].Type, "PLTE");
  // 768 bytes is 256 three-byte entries, so the palette is written full even though only four
  // colours are used.
  EXPECT_EQ(chunks[1].Length, 768);
  EXPECT_EQ(chunks.back().Type, "IEND");
}

TEST(ScreenshotPng, AScreenOfManyColoursBecomesAtMost256NearColoursInChunksOfAtMost262143Bytes) {
  // Noise over gradients: hundreds of thousands of colours, and data that does not compress.
  QImage picture(1920, 1080, QImage::Format_RGB32);
  // The fixed seed makes the noise, and so the picture, the same on every run.
  QRandomGenerator noise(11);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      picture.setPixel(x, y, qRgb((x * 255 / 1919 + noise.bounded(24)) % 256, (y * 255 / 1079 + noise.bounded(24)) % 256, (x + y) % 256));
  const TIndexedPicture indexed = Quantize(picture);
  EXPECT_LE(indexed.Palette.size(), 256);
  // More than 100 entries shows the palette is well used when there are many colours.
  EXPECT_GT(indexed.Palette.size(), 100);
  // Each pixel keeps near its colour: the mean error per channel stays small.
  double error = 0;
  for (int y = 0; y < picture.height(); y += 7)
    for (int x = 0; x < picture.width(); x += 7) {
      const QRgb was = picture.pixel(x, y);
      // Indexes are stored as char, so they are cast to unsigned char first; otherwise indexes
      // above 127 would turn negative.
      const QRgb is = indexed.Palette[static_cast<unsigned char>(indexed.Indexes[y * picture.width() + x])];
      error += std::abs(qRed(was) - qRed(is)) + std::abs(qGreen(was) - qGreen(is)) + std::abs(qBlue(was) - qBlue(is));
    }
  // Every 7th pixel is sampled: 275 columns and 155 rows, times 3 channels, giving the mean error
  // per channel.
  EXPECT_LT(error / (3.0 * (1920 / 7 + 1) * (1080 / 7 + 1)), 24.0);
  const QByteArray png = PngBytes(indexed);
  int idat = 0;
  for (const PngChunk& c : Chunks(png))
    if (c.Type == "IDAT") {
      ++idat;
      EXPECT_LE(c.Length, 262143);
    }
  // More than one IDAT shows the incompressible data was split across chunks rather than written
  // as one.
  EXPECT_GT(idat, 1);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("big.png")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(png);
  file.close();
  EXPECT_EQ(PngCheck(file.fileName()), QStringLiteral("OK"));
  const QImage read(file.fileName());
  EXPECT_EQ(read.size(), picture.size());
  EXPECT_LE(read.colorCount(), 256);
}

TEST(ScreenshotCapture, TheFocusedControlIsFramedInRed) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* first = new QLineEdit(&window);
  auto* second = new QLineEdit(&window);
  layout->addWidget(first);
  layout->addWidget(second);
  window.setGeometry(100, 100, 300, 120);
  window.show();
  window.activateWindow();
  // The window must be active before focus can move to `second`.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  second->setFocus();
  // Lets the focus change and repaint happen before the capture.
  QApplication::processEvents();
  const QImage shot = CaptureScreen();
  ASSERT_FALSE(shot.isNull());
  const QRect area = window.screen()->availableGeometry();
  // The shot's origin is taken as the available geometry's top-left, so the control's global
  // position minus that gives its place in the image.
  const QRect control(second->mapToGlobal(QPoint(0, 0)) - area.topLeft(), second->size());
  const QColor red(255, 0, 0);
  // Both frames run round the control, just outside it.
  for (const QPoint& p : {control.topLeft() + QPoint(-1, -1), control.topLeft() + QPoint(-2, -2), control.bottomRight() + QPoint(1, 1),
                          control.bottomRight() + QPoint(2, 2), QPoint(control.center().x(), control.top() - 1),
                          QPoint(control.left() - 2, control.center().y())})
    EXPECT_EQ(QColor(shot.pixel(p)), red) << p.x() << "," << p.y();
  // The frame lies outside the control, so its inside stays unpainted.
  EXPECT_NE(QColor(shot.pixel(control.center())), red);
  const QRect other(first->mapToGlobal(QPoint(0, 0)) - area.topLeft(), first->size());
  // The control without focus gets no frame.
  EXPECT_NE(QColor(shot.pixel(other.topLeft() + QPoint(-1, -1))), red);
}

}  // namespace
