// The lists a report is made from: the call stack of the failing thread and of the others, the
// loaded modules and the running processes.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

struct TVigrunFunctionInfo {
  QString Name;
  std::uintptr_t Address = 0;
};
using TVigrunFunctionsList = std::vector<TVigrunFunctionInfo>;

struct TVigrunModuleInfo {
  std::uintptr_t Handle = 0;  // load address
  std::uintptr_t Start = 0, End = 0;  // the addresses its segments occupy
  QString Path;
  QString Description;
  QString Version;
  qint64 Size = 0;
  QDateTime Modified;
  QDateTime LinkTime;
  TVigrunFunctionsList Functions;
  QString FileName() const { return Path.section(QLatin1Char('/'), -1); }
};
using TVigrunModulesList = std::vector<TVigrunModuleInfo>;

enum class TVigrunEntryKind : std::uint8_t { Hidden = 0, ModuleOnly = 1, ProcedureOnly = 2, UnitAndProcedure = 3, Full = 4 };

struct TVigrunStackEntry {
  TVigrunEntryKind Kind = TVigrunEntryKind::ModuleOnly;
  const TVigrunModuleInfo* Module = nullptr;
  std::uint32_t Thread = 0;
  std::uint8_t ThreadRole = 1;  // 0 the thread that called the library directly
  bool ExceptionEntry = false;
  bool Leak = false;
  bool Scanned = false;  // found by the raw stack scan, where the chain of frames could not be followed
  std::uintptr_t Address = 0;
  QString Unit;
  QString Class;
  QString Procedure;
  int Line = 0;
  int Offset = 0;
  QString ThreadName;
  // Memory-leak entries: the leak's type, total size and count.
  QString LeakType;
  qint64 LeakSize = 0;
  int LeakCount = 0;
};

// What the call-stack section says of a thread in the row before its entries.
struct TVigrunStackThread {
  std::uint32_t Id = 0;
  int Priority = 0;
  QString ClassName;
  QString Name;
  bool Main = false;
  bool Failing = false;
};

struct TVigrunStackList {
  std::vector<TVigrunStackEntry> Entries;
  std::vector<TVigrunStackThread> Threads;
  const TVigrunStackThread* Thread(std::uint32_t id) const {
    for (const TVigrunStackThread& t : Threads)
      if (t.Id == id) return &t;
    return nullptr;
  }
};

struct TVigrunProcessInfo {
  std::uint32_t Id = 0;
  QString Path;
  QString Description;
  QString Version;
  QString Priority;  // "Normal", "Low", ...
  qint64 Memory = 0;
  int Threads = 0;
  // Set when the path is hidden: the process's own name, which may hold a "/" (ksoftirqd/0).
  QString Name;
  QString FileName() const { return Name.isEmpty() ? Path.section(QLatin1Char('/'), -1) : Name; }
};
using TVigrunProcessesList = std::vector<TVigrunProcessInfo>;
