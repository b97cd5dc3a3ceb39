// Threads of the library's own and alternate signal stacks.
#pragma once

#include <pthread.h>

using CreateThreadFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// The C library's pthread_create, past the program's exported one that lists every thread.
CreateThreadFunction RealThreadCreate();
// An alternate signal stack for the calling thread, so that a stack overflow can still be reported.
void InstallAlternateSignalStack();
// Releases the calling thread's alternate signal stack, when it has one.
void RemoveAlternateSignalStack();
// Starts a thread of the library's own: not listed, not wrapped, but with an alternate signal
// stack, so that a stack overflow in it (an event handler of the program's runs there) is reported.
int StartLibraryThread(pthread_t* thread, void* (*routine)(void*), void* parameter);
