// The raise-time capture: at every C++ throw, before any handler runs, the throw's address, the
// registers that locate its frame and a bounded copy of the stack above it are noted in the
// throwing thread; the report's copy of the stack is made from them only when the exception
// reaches the library.
#pragma once

#include <stdint.h>

// Notes a raise of `object` whose throw call returns to `returnAddress`, with the thrower's frame.
void NoteRaise(void* object, const void* type, void* returnAddress, uintptr_t stackPosition,
               uintptr_t framePointer);

// Makes the report's copy of the stack of this thread's last raise (`address`): the part noted at
// the raise, then the stack as it is now from where that part ends up to the top, at most 102400
// bytes in all. `here` is the stack position of the caller that hands the failure over: what lies
// below it is the library's own frames, not the raise's, and is left as zeros.
void PublishRaiseStack(void* address, uintptr_t here);
