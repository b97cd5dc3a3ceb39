// The raise-time capture: at every C++ throw, before any handler runs, the throw's address, the
// registers that locate its frame and a copy of the stack are noted for the report.
#pragma once

#include <stdint.h>

// Notes a raise of `object` whose throw call returns to `returnAddress`, with the thrower's frame.
void NoteRaise(void* object, const void* type, void* returnAddress, uintptr_t stackPosition,
               uintptr_t framePointer);

// Copies the calling thread's stack from `from` (the current position when outside the stack)
// up to its top, at most 102400 bytes, for the exception at `address`.
void TakeRawStackSnapshot(uintptr_t from, void* address);
