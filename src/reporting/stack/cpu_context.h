// The registers of a signal's context, in the order the report's processor section keeps them.
#pragma once

#include <ucontext.h>

#include "report/report_data.h"

// Plain copies only: it runs inside signal handlers.
inline void CopyRegisters(const ucontext_t* context, TVigrunCpuState& cpu) {
  const greg_t* g = context->uc_mcontext.gregs;
  const int order[kRegisterCount] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI, REG_RDI, REG_RBP, REG_RSP, REG_R8,
                                     REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
  for (int i = 0; i < kRegisterCount; ++i) cpu.Registers[i] = static_cast<std::uint64_t>(g[order[i]]);
  cpu.Valid = true;
}
