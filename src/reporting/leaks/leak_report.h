// The end of the run: the blocks still live become one memory-leak report, and the failures the
// memory layer meets at a free become reports of their own.
#pragma once

#include <cstdint>

#include "leaks/memory_layer.h"

// Processes the live blocks and dispatches the leak report when any leak has a source line; then
// the layer stays out of the way of the allocations that follow.
void ReportLeaksAtExit();

// The memory layer's hook for a damaged or already freed block.
void ReportBadFree(TBadFree what, std::uintptr_t returnAddress, std::uintptr_t stackPosition);
