// Ancestry is read from the type information the compiler emits for every class (single and
// multiple inheritance); the message comes from std::exception when the class derives from it.
#include "exception_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

QString Demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

QString WithoutNamespaces(const QString& full) {
  // "a::b::C<x::y>" keeps "C<x::y>": only the namespaces before the class name go.
  const qsizetype angle = full.indexOf(QLatin1Char('<'));
  const qsizetype cut = full.left(angle < 0 ? full.size() : angle).lastIndexOf(QStringLiteral("::"));
  return cut < 0 ? full : full.mid(cut + 2);
}

void AddAncestry(const std::type_info* type, QStringList* names) {
  if (!type) return;
  const QString full = Demangled(*type);
  names->append(full);
  names->append(WithoutNamespaces(full));
  if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(type)) {
    AddAncestry(single->__base_type, names);
  } else if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(type)) {
    for (unsigned i = 0; i < multiple->__base_count; ++i) AddAncestry(multiple->__base_info[i].__base_type, names);
  }
}

}  // namespace

QString ShortClassName(const std::type_info& type) { return WithoutNamespaces(Demangled(type)); }

bool IsAbortType(const std::type_info* type) {
  if (!type) return false;
  // Checked on the mangled names, without demangling: this runs at every throw.
  const std::string_view name = type->name();
  if (name == "6EAbort" || (name.starts_with('N') && name.ends_with("6EAbortE"))) return true;
  if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(type)) return IsAbortType(single->__base_type);
  if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(type))
    for (unsigned i = 0; i < multiple->__base_count; ++i)
      if (IsAbortType(multiple->__base_info[i].__base_type)) return true;
  return false;
}

bool TExceptionInfo::DerivesFrom(const QString& className) const { return Ancestry.contains(className); }

bool TExceptionInfo::IsAbort() const { return IsAbortType(Type); }

TExceptionInfo DescribeException(const std::exception_ptr& failure) {
  TExceptionInfo info;
  info.Pointer = failure;
  if (!failure) return info;
  static_assert(sizeof(std::exception_ptr) == sizeof(void*));
  // The run-time keeps the thrown object's address as the pointer's only member.
  std::memcpy(&info.Object, &failure, sizeof(void*));
  info.Type = failure.__cxa_exception_type();
  if (info.Type) {
    info.ClassName = ShortClassName(*info.Type);
    info.Valid = dynamic_cast<const abi::__class_type_info*>(info.Type) != nullptr;
    AddAncestry(info.Type, &info.Ancestry);
  }
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    info.IsStdException = true;
    info.Message = QString::fromUtf8(e.what());
  } catch (...) {
  }
  return info;
}
