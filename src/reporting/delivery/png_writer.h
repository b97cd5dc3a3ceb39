// "Screenshot.png": the picture reduced to at most 256 colours by an octree and written as an
// indexed PNG by the library itself.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

// The palette (at most 256 colours) and each pixel's index into it, row by row.
struct TIndexedPicture {
  int Width = 0, Height = 0;
  QVector<QRgb> Palette;
  QByteArray Indexes;
};

// Octree quantisation: every colour goes into an eight-level tree; whenever it holds more than 256
// leaves, the deepest node with children takes its children's colours in (the most recently made
// one first).
TIndexedPicture Quantize(const QImage& picture);

// IHDR (colour type 3), PLTE of 256 entries, the rows each after a filter byte 0 compressed with
// zlib at level 9 into IDAT chunks of at most 262143 bytes, IEND; every chunk with its CRC-32.
QByteArray PngBytes(const TIndexedPicture& picture);

// Quantises and writes the file; false when it cannot be written.
bool WritePng(const QImage& picture, const QString& path);
