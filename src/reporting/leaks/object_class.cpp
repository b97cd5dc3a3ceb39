// A polymorphic object begins with its virtual table's address; the word before the table points
// at the type information, whose own first word is one of the run-time's three type-information
// tables and whose second is the mangled name. Requiring that third step keeps plain data that
// happens to hold addresses from being named.
#include "object_class.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "stack/memory_reader.h"

namespace {

struct PlainBase {
  virtual ~PlainBase() = default;
};
struct SingleDerived : PlainBase {};
struct OtherBase {
  virtual ~OtherBase() = default;
};
struct MultipleDerived : PlainBase, OtherBase {};

std::uintptr_t TypeInfoTable(const std::type_info& info) { return *reinterpret_cast<const std::uintptr_t*>(&info); }

bool IsTypeInfoTable(std::uintptr_t table) {
  static const std::uintptr_t known[] = {TypeInfoTable(typeid(PlainBase)), TypeInfoTable(typeid(SingleDerived)),
                                         TypeInfoTable(typeid(MultipleDerived))};
  for (std::uintptr_t k : known)
    if (table == k) return true;
  return false;
}

bool ReadWord(std::uintptr_t address, std::uintptr_t* value) { return ReadMemory(address, value, sizeof *value); }

}  // namespace

QString ObjectClassName(std::uintptr_t address, std::uint64_t size) {
  std::uintptr_t table = 0, info = 0, infoTable = 0, name = 0;
  if (size < sizeof table || !ReadWord(address, &table) || table < 8 || !ReadWord(table - 8, &info)) return {};
  if (!ReadWord(info, &infoTable) || !IsTypeInfoTable(infoTable) || !ReadWord(info + 8, &name)) return {};
  char mangled[512];
  std::size_t length = 0;
  for (;; ++length) {
    if (length + 1 == sizeof mangled || !ReadMemory(name + length, mangled + length, 1)) return {};
    if (mangled[length] == '\0') break;
  }
  if (length == 0) return {};
  // A class of internal linkage has its name marked with a leading "*".
  const char* plain = mangled[0] == '*' ? mangled + 1 : mangled;
  int status = 0;
  char* readable = abi::__cxa_demangle(plain, nullptr, nullptr, &status);
  const QString result = QString::fromUtf8(status == 0 && readable ? readable : plain);
  std::free(readable);
  return result;
}
