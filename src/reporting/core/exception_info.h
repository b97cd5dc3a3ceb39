// What the report says of a failure, from the C++ run-time type of the thrown object.
#pragma once

#include <QString>
#include <QStringList>
#include <exception>
#include <typeinfo>

struct TExceptionInfo {
  std::exception_ptr Pointer;
  void* Object = nullptr;  // the thrown object
  const std::type_info* Type = nullptr;
  bool Valid = false;  // an object of a class (not a bare number or pointer)
  QString ClassName;   // without namespaces
  QStringList Ancestry;  // the class and every base class, each as written and without namespaces
  QString Message;
  bool IsStdException = false;

  // True when the class or a base is named EAbort: the silent exception that is never reported.
  bool IsAbort() const;
  bool DerivesFrom(const QString& className) const;
};

TExceptionInfo DescribeException(const std::exception_ptr& failure);

// True when the type or one of its bases is named EAbort (without namespaces).
bool IsAbortType(const std::type_info* type);

// The class as the report shows it, without namespaces or template arguments' namespaces.
QString ShortClassName(const std::type_info& type);
