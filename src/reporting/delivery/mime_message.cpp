// Texts travel in code page 1252 like the report; line ends are CR LF throughout.
#include "mime_message.h"

#include <QFile>

#include "../report/text_1252.h"

namespace {

QByteArray Lines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return ToCp1252(text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

// A header value stays on its line: a line break in a subject or a name cannot add headers.
QByteArray Header(QString text) {
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return ToCp1252(text);
}

}  // namespace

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

QByteArray MimeMessage(const TMailMessage& m) {
  const QByteArray boundary(kMimeBoundary);
  QByteArray out;
  out += "Date: " + Header(m.Date) + "\r\n";
  out += "From: " + Header(m.SenderLine) + "\r\n";
  out += "Subject: " + Header(m.Subject) + "\r\n";
  out += "To: <" + Header(m.Recipient) + ">\r\n";
  out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\";\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Message-ID: <" + QByteArray::number(m.Tick) + "@vigrunlog.localdomain>\r\n";
  out += "\r\n";
  out += "This is a multi-part message in MIME format\r\n\r\n";
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/plain\r\n";
  out += "Content-Transfer-Encoding: 7bit\r\n\r\n";
  out += Lines(m.Text) + "\r\n";
  for (const TMailAttachment& a : m.Attachments) {
    QFile file(a.Path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray name = Header(a.Name).replace('"', '\'');
    const bool png = a.Name.section(QLatin1Char('.'), -1).toUpper() == QLatin1String("PNG") && a.Name.contains(QLatin1Char('.'));
    out += "\r\n--" + boundary + "\r\n";
    out += QByteArray("Content-Type: ") + (png ? "image/png" : "application/octet-stream") + ";\r\n";
    out += "        name=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment;\r\n";
    out += "        filename=\"" + name + "\"\r\n\r\n";
    out += Base64Lines(file.readAll());
    out += "\r\n";
  }
  out += "--" + boundary + "--\r\n";
  out += ".\r\n";
  return out;
}
