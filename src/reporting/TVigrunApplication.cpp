// Catching failures thrown out of event handlers; the class name comes from the run-time type information.
#include "vigrunlog/TVigrunApplication.h"

#include <QMessageBox>
#include <cstdio>

#include "core/exception_info.h"
#include "vigrunlog/VigrunLog.h"

namespace {

// Writes one line to standard error. A carriage return or line feed inside the text becomes the
// two characters "\r" or "\n", so a message of several lines still takes one line of the stream.
// The stream is flushed at once so the line is not held back.
void WriteLine(const QString& line) {
  QString oneLine = line;
  oneLine.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  const QByteArray bytes = oneLine.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

// Falls back to "Exception" when the description has no class name, as for a null pointer or a
// failure without a recorded type.
QString VigrunExceptionClassName(std::exception_ptr failure) {
  const TExceptionInfo info = DescribeException(failure);
  return info.ClassName.isEmpty() ? QStringLiteral("Exception") : info.ClassName;
}

QString VigrunExceptionMessage(std::exception_ptr failure) { return DescribeException(failure).Message; }

TVigrunApplication::TVigrunApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Anything a handler throws while an event is delivered is caught here rather than leaving the
// event loop. It goes to HandleException, and the event then counts as not handled.
bool TVigrunApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    HandleException(std::current_exception());
    return false;
  }
}

void TVigrunApplication::HandleException(std::exception_ptr failure) {
  if (!failure) return;
  // A null failure is ignored, and the dialog appears only when ExceptionManager returns true.
  if (!ExceptionManager(&failure, nullptr, 1, nullptr)) return;
  ShowException(failure);
}

void TVigrunApplication::ShowException(std::exception_ptr failure) {
  const QString className = VigrunExceptionClassName(failure);
  // A silent abort ends the operation on purpose: there is nothing to report.
  if (className == QLatin1String("EAbort")) return;
  const QString message = VigrunExceptionMessage(failure);
  WriteLine(QStringLiteral("Exceção [%1]: %2").arg(className, message));
  // The box is modal: exec returns only once the user has pressed Ok.
  QMessageBox box(QMessageBox::Critical, applicationDisplayName(),
                  QStringLiteral("%1\r\n\r\nClasse: %2").arg(message, className), QMessageBox::Ok);
  box.exec();
}
