// The layer's allocation and release, shared by the C allocator's entry points and C++'s
// operator new and delete. `frame` is the entry point's own frame address: the stacks are taken
// from its caller on.
#pragma once

#include <cstddef>

#include "leaks/memory_layer.h"

// Null when the previous manager has no memory (errno is ENOMEM then).
void* LayerAllocate(std::size_t size, std::size_t alignment, TBlockKind kind, const void* frame, bool zero);
void LayerRelease(void* user, const void* frame);
