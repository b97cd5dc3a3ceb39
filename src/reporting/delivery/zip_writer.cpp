// Over minizip for the container; the entries are deflated here (level 9, raw stream, window bits
// 15, memory level 8, default strategy) and encrypted here with the traditional zip encryption:
// Debian's minizip 1.1 reads zlib's 32-bit CRC table through an `unsigned long*` in its crypt.h
// and so writes entries no unzip can open.
#include "zip_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <minizip/zip.h>

#include <algorithm>
#include <zlib.h>

#include "report/variables.h"

namespace {

// The traditional (PKWARE) stream cipher.
class TraditionalCipher {
 public:
  explicit TraditionalCipher(const QByteArray& password) : table_(get_crc_table()) {
    for (char c : password) Update(static_cast<unsigned char>(c));
  }
  unsigned char Encrypt(unsigned char plain) {
    const quint32 temp = (keys_[2] | 2) & 0xFFFF;
    const auto cipher = static_cast<unsigned char>(plain ^ (((temp * (temp ^ 1)) >> 8) & 0xFF));
    Update(plain);
    return cipher;
  }

 private:
  quint32 Crc(quint32 crc, unsigned char b) const { return static_cast<quint32>(table_[(crc ^ b) & 0xFF]) ^ (crc >> 8); }
  void Update(unsigned char c) {
    keys_[0] = Crc(keys_[0], c);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = Crc(keys_[2], static_cast<unsigned char>(keys_[1] >> 24));
  }
  const z_crc_t* table_;
  quint32 keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// The whole file as one raw deflate stream.
bool Deflate(const QByteArray& data, QByteArray& out) {
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(data.size()))));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  out.resize(static_cast<qsizetype>(z.total_out));
  deflateEnd(&z);
  return result == Z_STREAM_END;
}

}  // namespace

// Host 3 (Unix) in the high byte, format version 2.0 in the low one.
constexpr uLong kMadeOnUnix = (3 << 8) | 20;

TZipWriter::TZipWriter(const QString& path, const QByteArray& password) : password_(password) {
  QFile::remove(path);
  // Created owner-only and exclusively: the zip library would create it with the default mode.
  if (!WritePrivateFile(path, QByteArray())) return;
  zip_ = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
}

TZipWriter::~TZipWriter() { Close(); }

bool TZipWriter::AddFile(const QString& file, const QString& name) {
  if (!zip_) return false;
  QFile input(file);
  if (!input.open(QIODevice::ReadOnly)) return false;
  // The whole file is read at once: attachments are a report, a picture and a few small files.
  const QByteArray data = input.readAll();
  if (input.error() != QFileDevice::NoError) return false;
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.constData()), static_cast<uInt>(data.size()));
  QByteArray stored;
  if (!Deflate(data, stored)) return false;
  if (!password_.isEmpty()) {
    // Eleven random bytes and the CRC's high byte, by which an unzip tells a wrong password.
    TraditionalCipher cipher(password_);
    QByteArray sealed(12, '\0');
    for (int i = 0; i < 11; ++i) sealed[i] = static_cast<char>(cipher.Encrypt(static_cast<unsigned char>(QRandomGenerator::system()->bounded(256))));
    sealed[11] = static_cast<char>(cipher.Encrypt(static_cast<unsigned char>(crc >> 24)));
    sealed.reserve(12 + stored.size());
    for (char c : stored) sealed.append(static_cast<char>(cipher.Encrypt(static_cast<unsigned char>(c))));
    stored = sealed;
  }

  const QDateTime modified = QFileInfo(input).lastModified();
  zip_fileinfo info{};
  info.tmz_date.tm_sec = static_cast<uInt>(modified.time().second());
  info.tmz_date.tm_min = static_cast<uInt>(modified.time().minute());
  info.tmz_date.tm_hour = static_cast<uInt>(modified.time().hour());
  info.tmz_date.tm_mday = static_cast<uInt>(modified.date().day());
  info.tmz_date.tm_mon = static_cast<uInt>(modified.date().month() - 1);
  info.tmz_date.tm_year = static_cast<uInt>(modified.date().year());
  // Made on Unix, a regular file for its owner only: an unzip that takes the entry for a DOS one
  // reads its name in the DOS code page whatever the flag says.
  info.external_fa = static_cast<uLong>(0100600) << 16;
  // Names are stored in UTF-8; one with other than ASCII says so by the flag's bit 11, without
  // which an unzip reads it in the old DOS code page.
  const QByteArray entry = name.toUtf8();
  const bool ascii = std::all_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const uLong flags = (password_.isEmpty() ? 0 : 1) | (ascii ? 0 : 0x0800);
  // Raw: minizip writes the bytes as they are; the flag's bit 0 marks them encrypted.
  if (zipOpenNewFileInZip4_64(zip_, entry.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 1, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY, nullptr, crc, kMadeOnUnix, flags, 0) != ZIP_OK)
    return false;
  const bool written = zipWriteInFileInZip(zip_, stored.constData(), static_cast<unsigned>(stored.size())) == ZIP_OK;
  return zipCloseFileInZipRaw64(zip_, static_cast<ZPOS64_T>(data.size()), crc) == ZIP_OK && written;
}

bool TZipWriter::Close() {
  if (!zip_) return false;
  const bool closed = zipClose(zip_, nullptr) == ZIP_OK;
  zip_ = nullptr;
  return closed;
}
