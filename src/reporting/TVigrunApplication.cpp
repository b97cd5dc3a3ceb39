// Catching failures thrown out of event handlers; the class name comes from the run-time type information.
#include "vigrunlog/TVigrunApplication.h"

#include <QMessageBox>
#include <cxxabi.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace {

QString Demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  QString full = QString::fromUtf8(status == 0 && name ? name.get() : mangled);
  const int cut = full.lastIndexOf(QStringLiteral("::"));
  return cut < 0 ? full : full.mid(cut + 2);
}

void WriteLine(const QString& line) {
  QString oneLine = line;
  oneLine.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  const QByteArray bytes = oneLine.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

QString VigrunExceptionClassName(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return Demangle(typeid(e).name());
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? Demangle(type->name()) : QStringLiteral("Exception");
  }
}

QString VigrunExceptionMessage(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString();
  }
}

TVigrunApplication::TVigrunApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
  const QString className = VigrunExceptionClassName(failure);
  // A silent abort ends the operation on purpose: there is nothing to report.
  if (className == QLatin1String("EAbort")) return;
  const QString message = VigrunExceptionMessage(failure);
  WriteLine(QStringLiteral("Exceção [%1]: %2").arg(className, message));
  QMessageBox box(QMessageBox::Critical, applicationDisplayName(),
                  QStringLiteral("%1\r\n\r\nClasse: %2").arg(message, className), QMessageBox::Ok);
  box.exec();
}
