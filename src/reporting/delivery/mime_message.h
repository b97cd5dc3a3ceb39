// The e-mail message as the SMTP client sends it after DATA: headers, the text part and one base64
// part per attachment, ending with the "." line.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct TMailAttachment {
  QString Path;  // the file on disk
  QString Name;  // the decorated name the recipient sees
};

struct TMailMessage {
  QString Date;  // in the report's date format
  QString SenderLine;
  QString Subject;
  QString Recipient;
  QString Text;
  std::vector<TMailAttachment> Attachments;  // files that no longer exist are left out
  quint64 Tick = 0;                          // the Message-ID's number
};

constexpr char kMimeBoundary[] = "=_xcjvnxkbhvfkxzhfdbvzldjhfv";

QByteArray MimeMessage(const TMailMessage& message);
// Base64 of the standard alphabet with "=" fill, broken into lines of `width` characters.
QByteArray Base64Lines(const QByteArray& data, int width = 80);
