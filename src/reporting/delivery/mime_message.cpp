// The text travels in code page 1252 like the report, quoted-printable so that its 8-bit bytes and
// long lines pass every relay; headers go as RFC 2047 words; line ends are CR LF throughout.
#include "mime_message.h"

#include <QFile>
#include <QUrl>

#include "report/text_1252.h"

namespace {

// Every line break, whether CR LF, a lone CR or LF, becomes CR LF before the text turns into code
// page 1252. CR LF is folded first so that it does not become two breaks: "a\rb\r\nc" gives
// "a\nb\nc", then "a\r\nb\r\nc".
QByteArray Lines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return ToCp1252(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

// A header value stays on its line: a line break in a subject or a name cannot add headers.
QString OneLine(QString text) { return text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// Only code points above 126 count as other than ASCII; control characters pass as ASCII.
bool Ascii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() > 126) return false;
  return true;
}

QByteArray Header(const QString& text) { return HeaderWords(OneLine(text)); }

// "Name" <address>: only the name may be encoded, the address stays as it is.
QByteArray AddressHeader(const QString& line) {
  const QString text = OneLine(line);
  const qsizetype open = text.lastIndexOf(QLatin1Char('<'));
  // A line that is all ASCII, or has no "<", goes out whole, as Header would send it.
  if (Ascii(text) || open < 0) return Header(text);
  QString name = text.left(open).trimmed();
  // The quotes around the name are dropped because the encoded word takes their place: for "Büro"
  // <…> only Büro is encoded, and everything from the last "<" on is kept unchanged.
  if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"'))) name = name.mid(1, name.size() - 2);
  return HeaderWords(name) + ' ' + text.mid(open).toLatin1();
}

// A parameter's value: RFC 2231 for a name with other than ASCII, which mail readers decode.
QByteArray Parameter(const char* name, const QString& value) {
  const QString text = OneLine(value);
  // An ASCII value is quoted, with its double quotes turned into single ones so that they cannot
  // end the quoting early; otherwise "ä.txt" gives name*=UTF-8''%C3%A4.txt.
  if (Ascii(text)) return QByteArray(name) + "=\"" + text.toLatin1().replace('"', '\'') + "\"";
  return QByteArray(name) + "*=UTF-8''" + QUrl::toPercentEncoding(text);
}

}  // namespace

// Each line holds `width` characters and ends with CR LF, the last one shorter when the length is
// not a multiple of the width; empty data gives nothing. `width` must be above zero, since the
// loop advances by it.
QByteArray Base64Lines(const QByteArray& data, int width) {
  const QByteArray encoded = data.toBase64();
  QByteArray out;
  out.reserve(encoded.size() + encoded.size() / width * 2 + 2);
  for (qsizetype i = 0; i < encoded.size(); i += width) {
    out.append(encoded.constData() + i, std::min<qsizetype>(width, encoded.size() - i));
    out.append("\r\n");
  }
  return out;
}

QString MailDate(const QDateTime& local) {
  // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the index less one; the names stay
  // English whatever the locale.
  static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The offset in minutes: a zone at +5:30 is 19800 s, or 330 min, written "+0530"; at -3:30, -210
  // min gives "-0330".
  const int offset = local.offsetFromUtc() / 60;
  return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
      .arg(QLatin1String(days[local.date().dayOfWeek() - 1]))
      .arg(local.date().day())
      .arg(QLatin1String(months[local.date().month() - 1]))
      .arg(local.date().year())
      .arg(local.time().toString(QStringLiteral("HH:mm:ss")))
      .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
      .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
      .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
}

QByteArray HeaderWords(const QString& text) {
  // ASCII text, the empty text included, goes out unchanged.
  if (Ascii(text)) return text.toLatin1();
  QByteArray out;
  QByteArray piece;
  const auto flush = [&] {
    if (piece.isEmpty()) return;
    // Each word after the first starts a continuation line of CR LF and a space.
    if (!out.isEmpty()) out += "\r\n ";
    out += "=?UTF-8?B?" + piece.toBase64() + "?=";
    piece.clear();
  };
  // 45 bytes make 60 of base64, a word of 72: a character is never split between words.
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A high surrogate is taken with its partner, so the pair becomes one 4-byte UTF-8 sequence; a
    // high surrogate at the very end is taken alone.
    const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QByteArray bytes = text.mid(i, length).toUtf8();
    if (piece.size() + bytes.size() > 45) flush();
    piece += bytes;
    i += length - 1;
  }
  flush();
  return out;
}

QByteArray QuotedPrintable(const QByteArray& text) {
  static const char hex[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(text.size() + text.size() / 8);
  // Each line is encoded on its own and given back a CR LF; a trailing CR is dropped first so that
  // it is not encoded as =0D.
  for (const QByteArray& line : text.split('\n')) {
    const QByteArray bare = line.endsWith('\r') ? line.chopped(1) : line;
    int column = 0;
    for (qsizetype i = 0; i < bare.size(); ++i) {
      const auto c = static_cast<unsigned char>(bare[i]);
      const bool last = i + 1 == bare.size();
      // Printable ASCII other than "=" passes as it is, and so do spaces and tabs unless they are
      // last on the line, where they become "=20" or "=09" so that a trailing blank cannot be
      // lost.
      const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
      const int width = literal ? 1 : 3;
      // A soft break ("=" and CR LF) comes before any character that would go past column 75, so
      // no line exceeds 76 characters with its "="; an encoded byte is never split across lines.
      if (column + width > 75) {
        out += "=\r\n";
        column = 0;
      }
      if (literal) {
        out += static_cast<char>(c);
      } else {
        out += '=';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
      column += width;
    }
    out += "\r\n";
  }
  // Drops the CR LF added after the last piece: text ending in CR LF ends with one, text without a
  // final break ends without one, and empty text stays empty.
  out.chop(2);
  return out;
}

QByteArray MimeMessage(const TMailMessage& m) {
  const QByteArray boundary(kMimeBoundary);
  QByteArray out;
  // Every header value goes through OneLine first, so no field can start a new header.
  out += "Date: " + Header(m.Date) + "\r\n";
  out += "From: " + AddressHeader(m.SenderLine) + "\r\n";
  out += "Subject: " + Header(m.Subject) + "\r\n";
  out += "To: <" + Header(m.Recipient) + ">\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\";\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Message-ID: <" + QByteArray::number(m.Tick) + "@vigrunlog.localdomain>\r\n";
  out += "\r\n";
  // The text for readers that do not know MIME; the first boundary follows it.
  out += "This is a multi-part message in MIME format\r\n\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain; charset=windows-1252\r\n";
  out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
  // The text part ends with CR LF, and each attachment adds another before its boundary, so every
  // delimiter stands at the start of a line after a CR LF.
  out += QuotedPrintable(Lines(m.Text)) + "\r\n";
  for (const TMailAttachment& a : m.Attachments) {
    QFile file(a.Path);
    // An attachment that cannot be opened is left out without notice.
    if (!file.open(QIODevice::ReadOnly)) continue;
    // The name must contain a dot: without one, section returns the whole name, and a file called
    // "png" would pass as a picture.
    const bool png = a.Name.section(QLatin1Char('.'), -1).toUpper() == QLatin1String("PNG") && a.Name.contains(QLatin1Char('.'));
    out += "\r\n--" + boundary + "\r\n";
    out += QByteArray("Content-Type: ") + (png ? "image/png" : "application/octet-stream") + ";\r\n";
    // Lines starting with blanks continue the header above them.
    out += "        " + Parameter("name", a.Name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n";
    out += "        " + Parameter("filename", a.Name) + "\r\n\r\n";
    out += Base64Lines(file.readAll());
    out += "\r\n";
  }
  // The closing boundary, then the single-dot line that ends the DATA.
  out += "--" + boundary + "--\r\n";
  out += ".\r\n";
  return out;
}
