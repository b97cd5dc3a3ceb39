// The report's table sections: the call stack, the modules and processes lists, the assembler and
// processor sections.
#pragma once

#include <QString>

#include "report/report_data.h"

// An address as the report writes it: the pointer's width in upper-case hexadecimal digits.
QString HexAddress(std::uintptr_t address, int digits = 16);

QString CallStackSection(const TVigrunStackList& stack, const TVigrunModuleOptions& options);
QString ModulesSection(const TVigrunModulesList& modules, const TVigrunModuleOptions& options);
QString ProcessesSection(const TVigrunProcessesList& processes, const TVigrunModuleOptions& options);
QString AssemblerSection(const std::vector<TVigrunAsmLine>& lines, const TVigrunModuleOptions& options);
QString ProcessorSection(const TVigrunCpuState& cpu, const TVigrunModuleOptions& options);
