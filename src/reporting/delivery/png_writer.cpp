// The tree's nodes live in one vector and point at each other by index; a node is a leaf while it
// has no children, and a reduced node becomes one.
#include "png_writer.h"

#include <QFile>
#include <array>
#include <vector>
#include <zlib.h>

namespace {

struct Node {
  std::array<int, 8> Children{-1, -1, -1, -1, -1, -1, -1, -1};
  quint64 Red = 0, Green = 0, Blue = 0, Count = 0;
  bool Leaf = false;
  int PaletteIndex = 0;
};

class Octree {
 public:
  Octree() { nodes_.emplace_back(); }

  // The walk stops at the first leaf. A colour whose path reaches a reduced node therefore adds
  // into that node's sums instead of growing the tree again.
  void Add(QRgb colour) {
    int node = 0;
    for (int level = 0; !nodes_[node].Leaf; ++level) {
      // Depth 8 is reached only by a colour's exact path. That node is made a leaf on the first
      // visit, so later identical colours stop there without counting a new leaf.
      if (level == 8) {
        nodes_[node].Leaf = true;
        ++leaves_;
        break;
      }
      const int child = Branch(colour, level);
      if (nodes_[node].Children[child] < 0) {
        const int created = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        nodes_[node].Children[child] = created;
        // Each created node below the root is queued under its level so that Reduce can find it.
        // Level-8 nodes are never queued, because they can only be leaves.
        if (level + 1 < 8) reducible_[level + 1].push_back(created);
      }
      node = nodes_[node].Children[child];
    }
    Node& leaf = nodes_[node];
    leaf.Red += qRed(colour);
    leaf.Green += qGreen(colour);
    leaf.Blue += qBlue(colour);
    ++leaf.Count;
    while (leaves_ > 256) Reduce();
  }

  QVector<QRgb> Palette() {
    QVector<QRgb> palette;
    Collect(0, palette);
    return palette;
  }

  // IndexOf follows the colour's branch bits as far as the tree goes. When a branch is missing, or
  // the path stops at a non-leaf, it takes the first existing child at each step until it reaches
  // a leaf.
  int IndexOf(QRgb colour) const {
    int node = 0;
    for (int level = 0; !nodes_[node].Leaf; ++level) {
      const int child = nodes_[node].Children[Branch(colour, level)];
      if (child < 0) break;  // a colour not in the tree: the nearest branch's leaf is good enough
      node = child;
    }
    while (!nodes_[node].Leaf)
      for (int c : nodes_[node].Children)
        if (c >= 0) {
          node = c;
          break;
        }
    return nodes_[node].PaletteIndex;
  }

 private:
  // Each level takes one bit of each channel, from the top bit at level 0 down to the lowest at
  // level 7. Red gives bit 2, green bit 1 and blue bit 0, so the child index is 0 to 7. For colour
  // (200, 100, 50) at level 0 the top bits are 1, 0 and 0, which gives child 4.
  static int Branch(QRgb colour, int level) {
    const int shift = 7 - level;
    return (((qRed(colour) >> shift) & 1) << 2) | (((qGreen(colour) >> shift) & 1) << 1) | ((qBlue(colour) >> shift) & 1);
  }

  // The deepest level that has a node with children gives up its newest one.
  void Reduce() {
    // Reduce looks for the deepest non-empty queue. The node it takes is the one most recently
    // queued there.
    int level = 7;
    while (level > 0 && reducible_[level].empty()) --level;
    const int node = reducible_[level].back();
    reducible_[level].pop_back();
    Node& n = nodes_[node];
    int merged = 0;
    for (int& c : n.Children) {
      if (c < 0) continue;
      const Node& child = nodes_[c];
      n.Red += child.Red;
      n.Green += child.Green;
      n.Blue += child.Blue;
      n.Count += child.Count;
      if (child.Leaf) ++merged;
      // The children are unlinked but stay in the vector, so the other nodes' indexes remain
      // valid.
      c = -1;
    }
    n.Leaf = true;
    // The merged leaves disappear and the node itself becomes one leaf. Merging three leaves
    // therefore lowers the count by two.
    leaves_ -= merged - 1;
  }

  void Collect(int node, QVector<QRgb>& palette) {
    Node& n = nodes_[node];
    if (n.Leaf) {
      n.PaletteIndex = static_cast<int>(palette.size());
      // Collect visits leaves depth first, so palette indexes follow that order. Each entry is the
      // mean of its pixels, and a leaf that counted none gives black.
      palette.push_back(n.Count ? qRgb(static_cast<int>(n.Red / n.Count), static_cast<int>(n.Green / n.Count), static_cast<int>(n.Blue / n.Count))
                                : qRgb(0, 0, 0));
      return;
    }
    for (int c : n.Children)
      if (c >= 0) Collect(c, palette);
  }

  std::vector<Node> nodes_;
  std::array<std::vector<int>, 8> reducible_;
  int leaves_ = 0;
};

void Chunk(QByteArray& png, const char* type, const QByteArray& data) {
  const auto length = static_cast<quint32>(data.size());
  // The chunk length is written big-endian and counts the data alone, not the type.
  const char size[4] = {static_cast<char>(length >> 24), static_cast<char>(length >> 16), static_cast<char>(length >> 8), static_cast<char>(length)};
  png.append(size, 4);
  const QByteArray body = QByteArray(type, 4) + data;
  png.append(body);
  // The CRC covers the type and the data, as PNG requires, and is appended big-endian.
  const auto crc = static_cast<quint32>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size())));
  const char check[4] = {static_cast<char>(crc >> 24), static_cast<char>(crc >> 16), static_cast<char>(crc >> 8), static_cast<char>(crc)};
  png.append(check, 4);
}

void BigEndian(QByteArray& out, quint32 value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>(value >> shift));
}

}  // namespace

TIndexedPicture Quantize(const QImage& source) {
  // Converting to RGB32 lets each scan line be read as QRgb values.
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  TIndexedPicture out;
  out.Width = image.width();
  out.Height = image.height();
  Octree tree;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) tree.Add(row[x]);
  }
  // Palette must run before IndexOf, because Collect is what sets each leaf's PaletteIndex.
  out.Palette = tree.Palette();
  // The product is taken in qsizetype so a large picture does not overflow int.
  out.Indexes.resize(static_cast<qsizetype>(out.Width) * out.Height);
  char* index = out.Indexes.data();
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) *index++ = static_cast<char>(tree.IndexOf(row[x]));
  }
  return out;
}

QByteArray PngBytes(const TIndexedPicture& p) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  QByteArray header;
  BigEndian(header, static_cast<quint32>(p.Width));
  BigEndian(header, static_cast<quint32>(p.Height));
  // These bytes are bit depth 8, colour type 3 (indexed), and deflate compression, filter 0 and no
  // interlace.
  header.append("\x08\x03\x00\x00\x00", 5);
  Chunk(png, "IHDR", header);
  // The palette is always 256 entries long, and entries beyond the picture's palette stay black.
  QByteArray palette(256 * 3, '\0');
  for (int i = 0; i < p.Palette.size() && i < 256; ++i) {
    palette[i * 3] = static_cast<char>(qRed(p.Palette[i]));
    palette[i * 3 + 1] = static_cast<char>(qGreen(p.Palette[i]));
    palette[i * 3 + 2] = static_cast<char>(qBlue(p.Palette[i]));
  }
  Chunk(png, "PLTE", palette);
  QByteArray rows;
  // Each row is one filter byte followed by Width index bytes. A 3×2 picture gives 8 bytes.
  rows.reserve(static_cast<qsizetype>(p.Width + 1) * p.Height);
  for (int y = 0; y < p.Height; ++y) {
    rows.append('\0');
    rows.append(p.Indexes.constData() + static_cast<qsizetype>(y) * p.Width, p.Width);
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  QByteArray packed(static_cast<qsizetype>(size), '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()), static_cast<uLong>(rows.size()), 9);
  packed.resize(static_cast<qsizetype>(size));
  // The compressed stream is split into consecutive IDAT chunks of at most 262143 bytes, and the
  // last one is shorter.
  for (qsizetype at = 0; at < packed.size(); at += 262143) Chunk(png, "IDAT", packed.mid(at, 262143));
  Chunk(png, "IEND", {});
  return png;
}

bool WritePng(const QImage& picture, const QString& path) {
  const QByteArray png = PngBytes(Quantize(picture));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // The file is made readable and writable only by its owner. The result is true only when every
  // byte was written and flushed.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return file.write(png) == png.size() && file.flush();
}
