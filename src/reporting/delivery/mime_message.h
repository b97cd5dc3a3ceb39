// The e-mail message as the SMTP client sends it after DATA: headers, the text part and one base64
// part per attachment, ending with the "." line.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

struct TMailAttachment {
  QString Path;  // the file on disk
  QString Name;  // the decorated name the recipient sees
};

struct TMailMessage {
  QString Date;  // as MailDate writes it
  QString SenderLine;
  QString Subject;
  QString Recipient;
  QString Text;
  std::vector<TMailAttachment> Attachments;  // files that no longer exist are left out
  quint64 Tick = 0;                          // the Message-ID's number
};

constexpr char kMimeBoundary[] = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";

QByteArray MimeMessage(const TMailMessage& message);
// The date as a mail's header carries it: "Sun, 13 Dec 2026 09:05:07 +0530", the offset to the
// minute so that a half-hour zone is right.
QString MailDate(const QDateTime& local);
// A header's text as it may travel: ASCII unchanged, else RFC 2047 encoded words in UTF-8 (base64),
// each within 75 characters, folded onto continuation lines.
QByteArray HeaderWords(const QString& text);
// Quoted-printable (RFC 2045) of text whose lines end in CR LF: no line longer than 76 characters.
QByteArray QuotedPrintable(const QByteArray& text);
// Base64 of the standard alphabet with "=" fill, broken into lines of `width` characters.
QByteArray Base64Lines(const QByteArray& data, int width = 80);
