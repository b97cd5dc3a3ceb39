// A shared library that carries VigrunLog too, loaded into a failing program: its failures must
// be reported once, by the program's instance.
#include <stdexcept>

class EModuleFailure : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

extern "C" __attribute__((noinline)) void FailInModule() { throw EModuleFailure("failure inside the loaded module"); }
