// Readers of the system's text files (/proc, /etc/os-release, /etc/resolv.conf): pure functions
// over the bytes read, which never trust what they are given.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The whole of a system file; empty when it cannot be read (or vanished meanwhile).
QByteArray ReadSystemFile(const QString& path);

// One line of /proc/<pid>/stat (or /proc/<pid>/task/<tid>/stat).
struct TProcStat {
  QString Name;
  int Priority = 0;
  int Nice = 0;
  int Threads = 0;
  unsigned Policy = 0;  // SCHED_OTHER 0, SCHED_FIFO 1, SCHED_RR 2, ...
};
std::optional<TProcStat> ParseProcStat(const QByteArray& text);

// The value of a "KEY=value" line of /etc/os-release, its quotes and escapes undone.
QString OsReleaseValue(const QByteArray& text, const QByteArray& key);

// The name servers of a resolver configuration, IPv4 only, in order.
QStringList NameServers(const QByteArray& text);

// A value in kB of /proc/meminfo ("MemTotal"), -1 when missing.
qint64 MemInfoKb(const QByteArray& text, const QByteArray& key);

// The priority class the report shows for a process: "Normal", "Low", "Below-Normal",
// "Above-Normal", "High" or "Real-Time".
QString PriorityClass(const TProcStat& stat);
