// Thread tracking: every thread started through pthread_create runs inside the library's start
// wrapper, which lists it, gives it an alternate stack for fatal signals and reports what its
// start routine lets escape.
#pragma once

#include <pthread.h>

// Enters the calling thread (the main thread at start-up) in the threads list.
void TrackCurrentThread(bool main);
// An alternate signal stack for the calling thread, so that a stack overflow can still be reported.
void InstallAlternateSignalStack();
// Starts a thread of the library's own: not listed, not wrapped, but with an alternate signal
// stack, so that a stack overflow in it (an event handler of the program's runs there) is reported.
int StartLibraryThread(pthread_t* thread, void* (*routine)(void*), void* parameter);
// Ends the calling thread at once, without unwinding its stack: it leaves the list, and the kernel
// releases whoever joins it.
[[noreturn]] void EndCurrentThreadWithoutUnwinding(int code);
