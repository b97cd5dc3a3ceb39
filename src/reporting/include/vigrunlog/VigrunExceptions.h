// The failures the library itself raises: the fatal signals, turned into exceptions so that they
// travel the same pipeline as the program's own.
#pragma once

#include <stdexcept>
#include <string>

// A failure the operating system reported (a fatal signal); its message is the system's.
class EExternalException : public std::runtime_error {
 public:
  EExternalException(const std::string& message, int signal) : std::runtime_error(message), signal_(signal) {}
  int Signal() const { return signal_; }

 private:
  int signal_;
};

class EAccessViolation : public EExternalException { using EExternalException::EExternalException; };
class EDivByZero : public EExternalException { using EExternalException::EExternalException; };
class EIntOverflow : public EExternalException { using EExternalException::EExternalException; };
class EInvalidOp : public EExternalException { using EExternalException::EExternalException; };
class EPrivilege : public EExternalException { using EExternalException::EExternalException; };
class EAbortSignal : public EExternalException { using EExternalException::EExternalException; };

// The main thread stopped answering for longer than the freeze time-out.
class EFrozenApplication : public std::runtime_error { using std::runtime_error::runtime_error; };

// Memory still allocated when the program ends; its stack lists the leaks.
class EMemoryLeak : public std::runtime_error { using std::runtime_error::runtime_error; };
// A block written past its end, found when it is freed.
class EMemoryOverrun : public EMemoryLeak { using EMemoryLeak::EMemoryLeak; };
// A block freed a second time.
class EMultiFree : public EMemoryLeak { using EMemoryLeak::EMemoryLeak; };
