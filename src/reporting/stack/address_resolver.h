// Resolving a code address to its module, source file, class, procedure, line and line offset,
// from the module's DWARF (elfutils), then its symbol table, then its exported symbols. What is read
// of a module is kept for the life of the process: a second report does not read it again.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "report/report_data.h"
#include "vigrunlog/TVigrunStackList.h"

struct TResolvedAddress {
  TVigrunEntryKind Kind = TVigrunEntryKind::Hidden;
  QString Unit, Class, Procedure;
  QString SourcePath;  // the unit with its folder, as the debug information names it
  QString CompileUnit;  // the source file the code was compiled from (inlined code has its caller's)
  int Line = 0;
  int Offset = 0;
};

// The levels of one address: the innermost inlined function first, each with its own place, the
// function that really holds the code last.
using TResolvedLevels = std::vector<TResolvedAddress>;

// The frames above a stopped frame, found by the modules' call-frame information.
struct TFrameChain {
  struct Frame {
    std::uintptr_t ProgramCounter = 0;
    bool Activation = false;  // stopped at the address itself (past a signal), not returning to it
  };
  std::vector<Frame> Callers;  // innermost first; the stopped frame itself is not among them
  std::uintptr_t LastStackPointer = 0;  // the stack pointer of the last frame reached
  bool Complete = false;  // the chain reached the thread's first frame
};

// A word of the stopped thread's memory (its stack copy, or live memory that cannot fault).
using TWordReader = std::function<bool(std::uintptr_t address, std::uint64_t* value)>;

class TAddressResolver {
 public:
  // Resolves the addresses of this process; `fileName`, when given, resolves addresses of that ELF
  // file as if it were loaded at 0 instead (for measuring against other tools).
  explicit TAddressResolver(const QString& fileName = QString());
  ~TAddressResolver();
  TAddressResolver(const TAddressResolver&) = delete;
  TAddressResolver& operator=(const TAddressResolver&) = delete;

  // `useDebug` off gives the module alone (kind 1); `keepLibraryFrames` keeps the names of the
  // library's own frames, which are otherwise reduced to kind 1.
  TResolvedAddress Resolve(std::uintptr_t address, bool useDebug = true, bool keepLibraryFrames = false);
  // Every level of the address (never empty); Resolve gives the first.
  TResolvedLevels ResolveLevels(std::uintptr_t address, bool useDebug = true, bool keepLibraryFrames = false);

  // Walks the frames of a stopped thread from its registers (RAX, RBX, RCX, RDX, RSI, RDI, RBP, RSP,
  // R8 to R15, RIP). Runs on copies and safe reads only, so it may walk a thread that is still stopped.
  TFrameChain FrameChain(const std::array<std::uint64_t, kRegisterCount>& registers, std::uint32_t thread, const TWordReader& read);

  // Takes in modules loaded since the last call (a dlopen); cheap when nothing changed.
  void Refresh();

 private:
  TResolvedAddress ResolveModuleOnly(std::uintptr_t address);
  TResolvedLevels ResolveWithDebug(std::uintptr_t address);
  static TResolvedLevels Filtered(const TResolvedLevels& levels, bool keepLibraryFrames);

  struct Session;
  std::unique_ptr<Session> session_;
};

// The call-stack entry of a resolved address (names cut to 255 characters).
TVigrunStackEntry EntryOf(const TResolvedAddress& resolved, TVigrunEntryKind kind, const TVigrunModuleInfo* module,
                          std::uintptr_t address, std::uint32_t thread);

// True for this library's own code, inlined code included.
bool IsLibraryCode(const TResolvedAddress& resolved);

// The process's resolver, created on first use.
TAddressResolver& ProcessResolver();

// "ns::TForm::Click(int) const" split into the class before the last name and that name; a name
// qualified only by namespaces, or by the unit's own name, has no class.
void SplitQualifiedName(const QString& qualified, const QString& unit, QString* className, QString* procedure);
