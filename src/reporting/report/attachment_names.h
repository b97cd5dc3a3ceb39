// The names of the temporary files that travel with a report.
#pragma once

#include <QDateTime>
#include <QString>

constexpr char kScreenshotFileName[] = "Screenshot.png";
constexpr char kZipFileName[] = "BugReport.zip";
constexpr char kLastHtmlPageFileName[] = "LastHTMLPage.html";

// The XML export's name: the log file's name with the extension ".xml".
QString XmlExportFileName(const QString& logFileName);
// The data file: the process identifier and the module handle, eight hexadecimal digits each.
QString DataFileName(qint64 processId, quintptr moduleHandle);
// "__" and the computer name and/or "__" and the exception time ("yyyymmddhhnnss") inserted
// before the extension of the file's name.
QString DecoratedFileName(const QString& path, const QString& computer, const QDateTime& time, bool addComputer,
                          bool addTime);
