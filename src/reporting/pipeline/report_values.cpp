// Values that need the system's own sources (memory, disks, network, the operating system) are
// gathered with the call stacks; this file fills what the failure and the process itself tell.
#include "report_values.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QSysInfo>

#include "core/process_state.h"
#include "report/formats.h"
#include "report/report_tables.h"
#include "stack/modules.h"

namespace {

QString CommandLineParameters() {
  QFile cmdline(QStringLiteral("/proc/self/cmdline"));
  if (!cmdline.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> parts = cmdline.readAll().split('\0');
  if (!parts.isEmpty()) parts.removeFirst();
  QStringList arguments;
  for (const QByteArray& p : parts) arguments << QString::fromLocal8Bit(p);
  return arguments.join(QLatin1Char(' ')).trimmed();
}

}  // namespace

// The program's own names stand in whenever the address is null, lies in no loaded module that can
// be found, or lies in the program itself, so the item is never empty. Any other module gets only
// its path and what its build stamp gives: its Description stays empty, so `named` in
// FillReportValues shows the bare file name.
TModuleNames ModuleAt(const void* address) {
  TModuleNames names;
  if (address) FindLoadedModule(address, nullptr, &names.Path);
  if (names.Path.isEmpty() || names.Path == MainModule().Path) return MainModule();
  ReadBuildStamp(names.Path, &names.Version, &names.LinkTime);
  return names;
}

TModuleNames MainModule() {
  TModuleNames names;
  // The path comes from the /proc/self/exe link, not from argv, so a program started through a
  // symbolic link is still named by its real file.
  names.Path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
  const bool stamped = ReadBuildStamp(names.Path, &names.Version, &names.LinkTime);
  // Before an application object exists, the description stays empty and the version comes only
  // from the build stamp.
  if (QCoreApplication::instance()) {
    names.Description = QCoreApplication::applicationName();
    if (!stamped) names.Version = QCoreApplication::applicationVersion();
  }
  // A description equal to the file name is dropped, so the report shows "prog" rather than "prog
  // - (prog)".
  if (names.Description == names.FileName()) names.Description.clear();
  return names;
}

void FillReportValues(TVigrunReportData& d, const TExceptNotifyParams& p, const QDateTime& now, const QString& message,
                      const QString& bugId) {
  TVigrunProcessState& s = State();
  const TModuleNames main = MainModule();
  const TModuleNames failing = ModuleAt(p.Address);
  // For example, "libfoo.so" with description "Foo" gives "libfoo.so - (Foo)", and with no
  // description just "libfoo.so".
  auto named = [](const TModuleNames& m) {
    return m.Description.isEmpty() ? m.FileName() : m.FileName() + QStringLiteral(" - (") + m.Description + QLatin1Char(')');
  };
  auto& i = d.Items;
  i[kItemStartDate] = ReportDate(s.StartTime);
  i[kItemAppName] = named(main);
  i[kItemAppVersion] = main.Version;
  i[kItemParameters] = CommandLineParameters();
  // Without a build stamp the link time is invalid, and the compilation date item is not set at
  // all.
  if (main.LinkTime.isValid()) i[kItemCompilationDate] = ReportDate(main.LinkTime.toLocalTime());
  i[kItemUpTime] = Duration(s.StartTime.secsTo(now));
  i[kItemExceptionDate] = ReportDate(now);
  i[kItemAddress] = p.Address ? HexAddress(reinterpret_cast<std::uintptr_t>(p.Address)) : QString();
  i[kItemModuleName] = named(failing);
  i[kItemModuleVersion] = failing.Version;
  i[kItemType] = p.Exception.Valid ? p.Exception.ClassName : QStringLiteral("Unknown exception type");
  i[kItemMessage] = message;
  i[kItemId] = bugId;
  i[kItemCount] = QStringLiteral("1");
  i[kItemStatus] = QStringLiteral("New");
  // getpwuid can return null, and then both user items stay unset. Only the first comma-separated
  // field of the GECOS text, the full name, is kept.
  if (const passwd* user = ::getpwuid(::getuid())) {
    i[kItemUserId] = QString::fromLocal8Bit(user->pw_name);
    i[kItemUserName] = QString::fromLocal8Bit(user->pw_gecos).section(QLatin1Char(','), 0, 0);
  }
  i[kItemUserEmail] = s.Options.UserEmail;
  i[kItemFormClass] = p.FormClass;
  i[kItemFormText] = p.FormText;
  i[kItemControlClass] = p.ControlClass;
  i[kItemControlText] = p.ControlText;
  i[kItemComputerName] = QSysInfo::machineHostName();
  // This is true only for a QApplication; a plain QCoreApplication, or no application object,
  // counts as no window program.
  d.WindowProgram = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
