// The instructions around the exception address, decoded with Capstone, each with its source location.
#pragma once

#include <cstdint>
#include <vector>

#include "report/report_data.h"

class TAddressResolver;

// Up to 10 instructions before the address, the one at it and 10 after; empty when the code cannot be read.
std::vector<TVigrunAsmLine> DecodeAround(std::uintptr_t address, TAddressResolver& resolver);

// The processor section's state: `registers` as saved, 16 stack slots from the stack pointer (from
// `stackCopy` when the stack was copied before it unwound), 256 bytes of code from the address.
TVigrunCpuState ProcessorState(const TVigrunCpuState& registers, std::uintptr_t address, const std::uint8_t* stackCopy,
                               std::uintptr_t copyStart, std::size_t copyLength);
