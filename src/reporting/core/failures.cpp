// The debugger output of the suite's Windows builds is standard error here; the detail file goes
// to the temporary folder, named after the executable, apart from the program's own log.
#include "failures.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSysInfo>
#include <cstdio>

#include "core/process_state.h"
#include "report/report_tables.h"
#include "report/text_1252.h"
#include "report/variables.h"
#include "stack/address_resolver.h"
#include "stack/modules.h"
#include "stack/stack_walk.h"

namespace {

// Debug output goes out when a tracer is attached or VIGRUNLOG_DEBUG_OUTPUT is set to a non-empty
// value.
bool DebugOutput() { return DebuggerAttached() || !qEnvironmentVariableIsEmpty("VIGRUNLOG_DEBUG_OUTPUT"); }

void WriteDebugLine(const QString& line) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

// The stack of the library's own failure, its own frames named: the detail file is for its makers.
QString OwnCallStack() {
  // The walk starts at this function's own frame and stops at the top of the current thread's
  // stack.
  std::uintptr_t low = 0, high = 0;
  CurrentStackBounds(&low, &high);
  TVigrunModulesList modules;
  RefreshModules(modules);
  TVigrunStackList stack;
  TWalkRequest walk;
  walk.Start = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  walk.Top = high;
  walk.KeepLibraryFrames = true;
  // Only full entries are kept, and the walk keeps the library's own frames instead of skipping
  // them.
  walk.KindMask = 1u << static_cast<unsigned>(TVigrunEntryKind::Full);
  WalkStack(stack, modules, ProcessResolver(), walk);
  QStringList lines;
  for (const TVigrunStackEntry& e : stack.Entries)
    if (e.Kind == TVigrunEntryKind::Full)
      lines << QStringLiteral("%1 %2.%3 (%4)").arg(HexAddress(e.Address), e.Unit, e.Procedure).arg(e.Line);
  return lines.join(QStringLiteral("\r\n"));
}

// The last path component of the link target of /proc/self/exe.
QString ExecutableName() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).section(QLatin1Char('/'), -1); }

}  // namespace

bool DebuggerAttached() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return false;
  // A TracerPid other than "0" means another process is tracing this one. An unreadable status
  // file, or one without that line, counts as no debugger.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed() != "0";
  return false;
}

QString CriticalErrorText(const QString& step, const QString& message) {
  return QStringLiteral("Critical error at: \"%1\"\r\nError: \"%2\".").arg(step, message);
}

QString ErrorCodeName(TVigrunLogErrorCode code) {
  static const char* const names[] = {"eeNone", "eeShowError", "eeLogError", "eeEmailMAPIError", "eeEmailShellError",
                                      "eeEmailSMTPError", "eeWebHTTPError", "eeWebHTTPSError", "eeWebFTPError",
                                      "eeWebTrakerError"};
  // The code is used directly as an index, so the table's order must follow the enumeration's
  // values.
  return QLatin1String(names[code]);
}

void ReportInternalError(int section, const QString& className, const QString& message) {
  // EAbort is never reported, and nothing at all is written unless debug output is on.
  if (className == QLatin1String("EAbort") || !DebugOutput()) return;
  const QString text = message.isEmpty() ? QStringLiteral("General internal error.") : message;
  TPerThreadState& t = ThisThread();
  // The failing thread's recorded address, as eight upper-case hexadecimal digits with leading
  // zeros.
  const QString address = QStringLiteral("%1").arg(reinterpret_cast<quintptr>(t.Address), 8, 16, QLatin1Char('0')).toUpper();
  WriteDebugLine(QStringLiteral("[ERROR] - Section: %1 - Address: %2 - Message: \"%3\"").arg(section).arg(address, text));
  QString dump;
  if (t.Address) {
    const auto* bytes = static_cast<const unsigned char*>(t.Address);
    // The 32 bytes at that address become "$XX" pairs separated by blanks.
    for (int i = 0; i < 32; ++i) dump += QStringLiteral("$%1 ").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
  }
  const QString detail =
      QStringLiteral("Version   : %1\r\nDate      : %2\r\nOS        : %3\r\nRAD       : %4\r\nDump      : %5\r\nSection   : %6\r\n"
                     "LastExcept: %7\r\nAddress   : %8\r\nException : %9\r\nMessage   : %10\r\nCall Stack: %11")
          .arg(QStringLiteral("6.0.21"), QDateTime::currentDateTime().toString(Qt::RFC2822Date), QSysInfo::prettyProductName(),
               QStringLiteral("GCC " __VERSION__), dump.trimmed(), QString::number(section), QString::fromUtf8(t.ClassName), address,
               className)
          .arg(text, OwnCallStack());
  // The file is truncated on each report, so it holds only the latest internal error.
  QFile file(TemporaryFolder() + QLatin1Char('/') + ExecutableName() + QStringLiteral(".log"));
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(ToCp1252(detail));
}

void ReportActionFailure(TVigrunLogErrorCode code, const QString& message) {
  TVigrunProcessState& s = State();
  // The last error is recorded even when debug output is off, so VigrunLogLastError can always
  // return it.
  s.LastError = code;
  s.LastErrorMessage = message;
  if (!DebugOutput()) return;
  const QString address = QStringLiteral("%1").arg(reinterpret_cast<quintptr>(ThisThread().Address), 8, 16, QLatin1Char('0')).toUpper();
  WriteDebugLine(QStringLiteral("[WARNING] - Code: %1 - Address: %2 - Message: \"%3\"").arg(ErrorCodeName(code), address, message));
}

TVigrunLogErrorCode VigrunLogLastError(QString* message) {
  // The message is optional: a null pointer asks for the code alone.
  if (message) *message = State().LastErrorMessage;
  return State().LastError;
}
