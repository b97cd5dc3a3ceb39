// The end of the run: the blocks still live become one memory-leak report, and the failures the
// memory layer meets at a free become reports of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "memory_layer.h"
#include "vigrunlog/TVigrunStackList.h"

// Processes the live blocks and dispatches the leak report when any leak has a source line; then
// the layer stays out of the way of the allocations that follow.
void ReportLeaksAtExit();

// The reduction of the live blocks to the report's leak entries (without dispatching), for the
// tests and benchmarks; `totalSize` and `totalCount` sum what is reported.
TVigrunStackList LeakEntries(const std::vector<TLeakBlock>& blocks, std::uint8_t flags, TVigrunModulesList& modules,
                             std::int64_t* totalSize, int* totalCount);

// The memory layer's hook for a damaged or already freed block.
void ReportBadFree(TBadFree what, std::uintptr_t returnAddress, std::uintptr_t stackPosition);
