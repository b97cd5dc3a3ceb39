// Another user's process or a kernel thread hides its executable's path: its whole name from
// /proc/<pid>/comm stands in. The list is in the order of the process IDs.
#include "processes.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "stack/modules.h"
#include "system/proc_readers.h"

TVigrunProcessesList ReadProcesses() {
  TVigrunProcessesList list;
  // The page size turns statm's resident page count into bytes: 2500 pages of 4096 give 10240000.
  const long page = ::sysconf(_SC_PAGESIZE);
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool numeric = false;
    const uint id = entry.toUInt(&numeric);
    // Only numeric folders are processes; "self", "sys" and the like are skipped.
    if (!numeric) continue;
    const QString folder = QStringLiteral("/proc/") + entry;
    const auto stat = ParseProcStat(ReadSystemFile(folder + QStringLiteral("/stat")));
    // No readable stat means the process ended meanwhile, and it is left out.
    if (!stat) continue;
    TVigrunProcessInfo p;
    p.Id = id;
    p.Path = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
    // An unreadable exe link falls back to comm, and an empty comm to the name in stat.
    if (p.Path.isEmpty()) {
      p.Name = QString::fromUtf8(ReadSystemFile(folder + QStringLiteral("/comm"))).trimmed();
      if (p.Name.isEmpty()) p.Name = stat->Name;
      p.Path = p.Name;
    }
    p.Version = VersionFromFileName(p.Path.section(QLatin1Char('/'), -1));
    const QList<QByteArray> statm = ReadSystemFile(folder + QStringLiteral("/statm")).split(' ');
    if (statm.size() > 1) p.Memory = statm[1].toLongLong() * page;
    p.Priority = PriorityClass(*stat);
    p.Threads = stat->Threads;
    list.push_back(std::move(p));
  }
  // The folder names come in text order, where "100" precedes "99", so the list is sorted by
  // number.
  std::sort(list.begin(), list.end(), [](const TVigrunProcessInfo& a, const TVigrunProcessInfo& b) { return a.Id < b.Id; });
  return list;
}
