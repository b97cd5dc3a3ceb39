// What one report is made from: the values of the general items, the lists, the decoded
// instructions and the saved processor state.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "vigrunlog/TVigrunModuleOptions.h"
#include "vigrunlog/TVigrunStackList.h"

// The general items, in the order of their sections.
enum TVigrunItem {
  kItemStartDate, kItemAppName, kItemAppVersion, kItemParameters, kItemCompilationDate, kItemUpTime,
  kItemExceptionDate, kItemAddress, kItemModuleName, kItemModuleVersion, kItemType, kItemMessage, kItemId,
  kItemCount, kItemStatus, kItemNote,
  kItemUserId, kItemUserName, kItemUserEmail, kItemUserCompany, kItemUserPrivileges,
  kItemFormClass, kItemFormText, kItemControlClass, kItemControlText,
  kItemComputerName, kItemTotalMemory, kItemFreeMemory, kItemTotalDisk, kItemFreeDisk, kItemSystemUpTime,
  kItemProcessor, kItemDisplayMode, kItemDisplayDpi, kItemVideoCard, kItemPrinter,
  kItemOsType, kItemOsBuild, kItemOsUpdate, kItemOsLanguage, kItemOsCharset,
  kItemIpAddress, kItemSubmask, kItemGateway, kItemDns1, kItemDns2, kItemDhcp,
  kItemCount_
};
static_assert(kItemCount_ == kVigrunGeneralItemCount);

// The items the log looks up in a stored report, by section and item number.
constexpr char kItemKeyAppVersion[] = "1.3";
constexpr char kItemKeyExceptionId[] = "2.7";
constexpr char kItemKeyCount[] = "2.8";
constexpr char kItemKeyUserEmail[] = "3.3";

// One decoded instruction of the assembler section.
struct TVigrunAsmLine {
  std::uintptr_t Address = 0;
  QString Text;
  QString Location;  // the source location, empty when unknown
  int Line = 0;
  int Offset = 0;
  bool AtException = false;
};

// The saved registers, in the order they are kept.
enum TVigrunRegister {
  kRegRax, kRegRbx, kRegRcx, kRegRdx, kRegRsi, kRegRdi, kRegRbp, kRegRsp,
  kRegR8, kRegR9, kRegR10, kRegR11, kRegR12, kRegR13, kRegR14, kRegR15,
  kRegRip, kRegFlags,
  kRegisterCount
};

// The processor state saved at the exception, with the stack and memory around it.
struct TVigrunCpuState {
  bool Valid = false;
  std::array<std::uint64_t, kRegisterCount> Registers{};
  std::vector<std::pair<std::uintptr_t, std::uint64_t>> Stack;  // 16 slots from the stack pointer
  std::uintptr_t MemoryAddress = 0;
  std::vector<std::uint8_t> Memory;  // 256 bytes from the exception address, fewer when unreadable
};

struct TVigrunReportData {
  std::array<QString, kVigrunGeneralItemCount> Items;
  bool WindowProgram = true;  // the Active Controls section exists only in window programs
  TVigrunStackList Stack;
  TVigrunModulesList Modules;
  TVigrunProcessesList Processes;
  std::vector<TVigrunAsmLine> Assembler;
  TVigrunCpuState Cpu;
};
