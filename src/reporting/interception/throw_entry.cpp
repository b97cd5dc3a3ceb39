// The C++ run-time's throw entry, wrapped: the program and every library loaded with it reach this
// definition first (it is exported from the executable); it notes the raise and calls the
// run-time's own. No C++ header here: they declare the entry with types of their own.
#include <dlfcn.h>

#include "interception/raise_capture.h"

namespace {

using ThrowFunction = void (*)(void*, void*, void (*)(void*));

ThrowFunction RealThrow() {
  static ThrowFunction real = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
  return real;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) [[noreturn]] void __cxa_throw(void* object, void* type, void (*destructor)(void*)) {
  auto* frame = static_cast<uintptr_t*>(__builtin_frame_address(0));
  // The thrower's stack position is above this frame's saved frame pointer and return address.
  NoteRaise(object, type, __builtin_return_address(0), reinterpret_cast<uintptr_t>(frame + 2), frame[0]);
  RealThrow()(object, type, destructor);
  __builtin_unreachable();
}
