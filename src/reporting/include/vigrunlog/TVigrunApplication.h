// The application object of a program that uses VigrunLog: what an event handler throws is caught and reported.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>

class TVigrunApplication : public QApplication {
 public:
  TVigrunApplication(int& argc, char** argv);

  // Delivers the event; a failure thrown by its handler is reported and the program goes on.
  bool notify(QObject* receiver, QEvent* event) override;

  // Reports a failure that the program did not catch through the library's pipeline; when the
  // library is not active (or its options ask for it) the standard handling follows: the class and
  // message go to standard error and into a message box.
  void HandleException(std::exception_ptr failure);

  // The standard handling alone.
  void ShowException(std::exception_ptr failure);
};

// The class name of a failure, from the run-time type of the thrown object (without namespaces).
QString VigrunExceptionClassName(std::exception_ptr failure);

// The failure's own message.
QString VigrunExceptionMessage(std::exception_ptr failure);
