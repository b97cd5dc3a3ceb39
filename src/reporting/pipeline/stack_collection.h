// The stacks of a report: the failing thread's (from the copy taken at the raise when it is this
// failure's, else from its live stack), then every other listed thread's, stopped one at a time.
#pragma once

#include <vector>

#include "core/process_state.h"
#include "pipeline/dispatch.h"

struct TCollectedStacks {
  TVigrunCpuState Cpu;  // registers with the stack and code around the exception
  std::vector<TVigrunAsmLine> Assembler;
};

TCollectedStacks CollectStacks(const TExceptNotifyParams& params, const TVigrunModuleOptions& options,
                               const std::vector<TThreadEntry>& threads, const TVigrunModulesList& modules,
                               TVigrunStackList& stack);
