// Thread tracking: every thread started through pthread_create runs inside the library's start
// wrapper, which lists it, gives it an alternate stack for fatal signals and reports what its
// start routine lets escape.
#pragma once

#include <pthread.h>

// Enters the calling thread (the main thread at start-up) in the threads list.
void TrackCurrentThread(bool main);
// Ends the calling thread at once, without unwinding its stack: it leaves the list, and the kernel
// releases whoever joins it.
[[noreturn]] void EndCurrentThreadWithoutUnwinding(int code);
