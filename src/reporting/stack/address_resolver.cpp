// One elfutils session serves every report: its modules load their debug information on first use
// and keep it. Inlined code is reported level by level, as debuggers do: the innermost inlined
// function at the address's own line, then each caller at the line of its inlined call.
#include "address_resolver.h"

#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <QFile>
#include <cstdlib>
#include <utility>
#include <mutex>
#include <unordered_map>

#ifndef VIGRUNLOG_SOURCE_DIR
#define VIGRUNLOG_SOURCE_DIR ""
#endif

namespace {

char* debugInfoPath = nullptr;

constexpr std::size_t kMaxRemembered = 1 << 16;

// The debug information is looked for on this machine only. elfutils' standard search ends by
// asking debuginfod servers for a module with a build identifier, loading their client library on
// first use: a network wait, and a dlopen that blocks while another thread holds the loader's lock
// (a report made after a fatal signal must not). A module with a build identifier is looked up by
// it locally; one without goes the standard way, which asks no server then.
int FindDebugInfoHere(Dwfl_Module* module, void** data, const char* name, Dwarf_Addr base, const char* file, const char* link,
                      GElf_Word crc, char** found) {
  const unsigned char* bits = nullptr;
  GElf_Addr at = 0;
  if (dwfl_module_build_id(module, &bits, &at) > 0) return dwfl_build_id_find_debuginfo(module, data, name, base, file, link, crc, found);
  return dwfl_standard_find_debuginfo(module, data, name, base, file, link, crc, found);
}

const Dwfl_Callbacks kProcessCallbacks = {dwfl_linux_proc_find_elf, FindDebugInfoHere, nullptr, &debugInfoPath};
const Dwfl_Callbacks kOfflineCallbacks = {dwfl_build_id_find_elf, FindDebugInfoHere, dwfl_offline_section_address, &debugInfoPath};

QString Demangle(const char* name) {
  if (!name) return {};
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  QString text = QString::fromUtf8(status == 0 && plain ? plain : name);
  std::free(plain);
  return text;
}

// The name without its parameter list and qualifiers: "a::B<int>::f(int) const" gives "a::B<int>::f".
QString WithoutParameters(const QString& name) {
  int depth = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (c == QLatin1Char('<')) ++depth;
    else if (c == QLatin1Char('>')) --depth;
    else if (c == QLatin1Char('(') && depth == 0 && i > 0 && !name.mid(0, i).endsWith(QStringLiteral("operator")))
      return name.left(i);
  }
  return name;
}

// One function scope of the address (a subprogram or an inlined subroutine): its name, class and
// declaration.
struct FunctionScope {
  QString Name, ClassName;
  Dwarf_Addr Entry = 0;  // the first instruction's address, relative to the module
  bool HasEntry = false;
  int FirstLine = 0;  // the declaration's line, 0 when not known
};

// The class of each declaration, found once: finding a declaration's parents walks its whole unit.
using ClassCache = std::unordered_map<const void*, QString>;

QString ClassOf(Dwarf_Die* declaration, ClassCache& cache) {
  const void* key = declaration->addr;
  if (auto found = cache.find(key); found != cache.end()) return found->second;
  QString className;
  Dwarf_Die* parents = nullptr;
  const int depth = dwarf_getscopes_die(declaration, &parents);
  if (depth > 1) {
    const int parentTag = dwarf_tag(&parents[1]);
    if (parentTag == DW_TAG_class_type || parentTag == DW_TAG_structure_type || parentTag == DW_TAG_union_type) {
      const char* name = dwarf_diename(&parents[1]);
      className = QString::fromUtf8(name ? name : "");
    }
  }
  std::free(parents);
  cache.emplace(key, className);
  return className;
}

void DescribeFunction(Dwarf_Die* function, FunctionScope* out, ClassCache& classes) {
  // The declaration carries the name and sits in the class: follow DW_AT_abstract_origin and
  // DW_AT_specification to it.
  Dwarf_Die declaration = *function;
  Dwarf_Attribute attribute;
  for (int hop = 0; hop < 4; ++hop) {
    Dwarf_Die next;
    if (dwarf_attr(&declaration, DW_AT_abstract_origin, &attribute) && dwarf_formref_die(&attribute, &next)) {
      declaration = next;
      continue;
    }
    if (dwarf_attr(&declaration, DW_AT_specification, &attribute) && dwarf_formref_die(&attribute, &next)) {
      declaration = next;
      continue;
    }
    break;
  }
  const char* linkage = nullptr;
  if (dwarf_attr_integrate(function, DW_AT_linkage_name, &attribute)) linkage = dwarf_formstring(&attribute);
  const char* name = dwarf_diename(&declaration);
  out->Name = QString::fromUtf8(name ? name : "");
  if (out->Name.isEmpty() && linkage) out->Name = WithoutParameters(Demangle(linkage)).section(QStringLiteral("::"), -1);
  Dwarf_Addr entry = 0;
  if (dwarf_entrypc(function, &entry) == 0 || dwarf_lowpc(function, &entry) == 0) {
    out->Entry = entry;
    out->HasEntry = true;
  }
  // Through DW_AT_abstract_origin and DW_AT_specification: split and inlined parts have no line of their own.
  int declared = 0;
  if (dwarf_decl_line(function, &declared) == 0) out->FirstLine = declared;
  out->ClassName = ClassOf(&declaration, classes);
}

// Where an inlined subroutine was called from, in its caller's source (DW_AT_call_file, DW_AT_call_line).
bool CallSite(Dwarf_Die* inlined, Dwarf_Die* cu, QString* path, int* line) {
  Dwarf_Attribute attribute;
  Dwarf_Word file = 0, number = 0;
  if (!dwarf_attr(inlined, DW_AT_call_file, &attribute) || dwarf_formudata(&attribute, &file) != 0) return false;
  if (!dwarf_attr(inlined, DW_AT_call_line, &attribute) || dwarf_formudata(&attribute, &number) != 0) return false;
  Dwarf_Files* files = nullptr;
  std::size_t count = 0;
  if (dwarf_getsrcfiles(cu, &files, &count) != 0 || file >= count) return false;
  const char* name = dwarf_filesrc(files, file, nullptr, nullptr);
  if (!name) return false;
  *path = QString::fromUtf8(name);
  *line = static_cast<int>(number);
  return true;
}

TVigrunEntryKind KindOf(const TResolvedAddress& r) {
  if (r.Line > 0) return TVigrunEntryKind::Full;
  if (!r.Unit.isEmpty()) return TVigrunEntryKind::UnitAndProcedure;
  if (!r.Procedure.isEmpty()) return TVigrunEntryKind::ProcedureOnly;
  return TVigrunEntryKind::ModuleOnly;
}

}  // namespace

namespace {

// What one walk of frames needs in elfutils' callbacks.
struct FrameWalk {
  const std::array<std::uint64_t, kRegisterCount>* Registers = nullptr;
  const TWordReader* Read = nullptr;
  pid_t Thread = 1;
  std::size_t Seen = 0;
  TFrameChain Chain;
};

pid_t OnlyThread(Dwfl*, void* walkArg, void** threadArg) {
  if (*threadArg) return 0;
  *threadArg = walkArg;
  return static_cast<FrameWalk*>(walkArg)->Thread;
}

bool ReadWord(Dwfl*, Dwarf_Addr address, Dwarf_Word* result, void* walkArg) {
  std::uint64_t value = 0;
  if (!(*static_cast<FrameWalk*>(walkArg)->Read)(address, &value)) return false;
  *result = value;
  return true;
}

bool InitialRegisters(Dwfl_Thread* thread, void* walkArg) {
  const std::array<std::uint64_t, kRegisterCount>& r = *static_cast<FrameWalk*>(walkArg)->Registers;
  // DWARF's numbering: RAX, RDX, RCX, RBX, RSI, RDI, RBP, RSP, R8 to R15, then the return address.
  const Dwarf_Word dwarf[17] = {r[kRegRax], r[kRegRdx], r[kRegRcx], r[kRegRbx], r[kRegRsi], r[kRegRdi],
                                r[kRegRbp], r[kRegRsp], r[kRegR8],  r[kRegR9],  r[kRegR10], r[kRegR11],
                                r[kRegR12], r[kRegR13], r[kRegR14], r[kRegR15], r[kRegRip]};
  dwfl_thread_state_register_pc(thread, r[kRegRip]);
  return dwfl_thread_state_registers(thread, 0, 17, dwarf);
}

constexpr std::size_t kMaxFrames = 1024;
constexpr unsigned kDwarfStackPointer = 7;  // RSP in DWARF's numbering

int TakeFrame(Dwfl_Frame* state, void* walkArg) {
  auto& walk = *static_cast<FrameWalk*>(walkArg);
  Dwarf_Addr pc = 0;
  bool activation = false;
  if (!dwfl_frame_pc(state, &pc, &activation)) return DWARF_CB_ABORT;
  Dwarf_Word sp = 0;
  if (dwfl_frame_reg(state, kDwarfStackPointer, &sp) == 0) walk.Chain.LastStackPointer = sp;
  // The first frame is the stopped one, which the caller already has.
  if (walk.Seen++ == 0) return DWARF_CB_OK;
  walk.Chain.Callers.push_back({pc, activation});
  return walk.Chain.Callers.size() < kMaxFrames ? DWARF_CB_OK : DWARF_CB_ABORT;
}

const Dwfl_Thread_Callbacks kFrameCallbacks = {OnlyThread, nullptr, ReadWord, InitialRegisters, nullptr, nullptr};

}  // namespace

struct TAddressResolver::Session {
  std::mutex Lock;
  Dwfl* Handle = nullptr;
  bool Offline = false;
  // The unwinder's state is attached once; each walk points it at its own registers and memory.
  bool Attached = false;
  FrameWalk Walk;
  ClassCache Classes;
  // What each address resolved to: the next report of the same code asks for the same addresses.
  std::unordered_map<std::uintptr_t, TResolvedLevels> Resolved;
};

TAddressResolver::TAddressResolver(const QString& fileName) : session_(std::make_unique<Session>()) {
  session_->Offline = !fileName.isEmpty();
  session_->Handle = dwfl_begin(session_->Offline ? &kOfflineCallbacks : &kProcessCallbacks);
  if (!session_->Handle) return;
  if (session_->Offline) {
    const QByteArray path = QFile::encodeName(fileName);
    // Placed at 0, so that the file's own addresses are the ones asked for.
    dwfl_report_elf(session_->Handle, path.constData(), path.constData(), -1, 0, false);
    dwfl_report_end(session_->Handle, nullptr, nullptr);
  } else {
    Refresh();
  }
}

TAddressResolver::~TAddressResolver() {
  if (session_->Handle) dwfl_end(session_->Handle);
}

void TAddressResolver::Refresh() {
  std::lock_guard guard(session_->Lock);
  if (!session_->Handle || session_->Offline) return;
  // Modules already reported keep what they have read.
  dwfl_report_begin_add(session_->Handle);
  dwfl_linux_proc_report(session_->Handle, ::getpid());
  dwfl_report_end(session_->Handle, nullptr, nullptr);
}

TResolvedAddress TAddressResolver::Resolve(std::uintptr_t address, bool useDebug, bool keepLibraryFrames) {
  return ResolveLevels(address, useDebug, keepLibraryFrames).front();
}

TResolvedLevels TAddressResolver::ResolveLevels(std::uintptr_t address, bool useDebug, bool keepLibraryFrames) {
  std::lock_guard guard(session_->Lock);
  if (!session_->Handle) return {TResolvedAddress{}};
  if (!useDebug) return {ResolveModuleOnly(address)};
  if (auto known = session_->Resolved.find(address); known != session_->Resolved.end()) return Filtered(known->second, keepLibraryFrames);
  TResolvedLevels levels = ResolveWithDebug(address);
  if (session_->Resolved.size() < kMaxRemembered) session_->Resolved.emplace(address, levels);
  return Filtered(levels, keepLibraryFrames);
}

TResolvedAddress TAddressResolver::ResolveModuleOnly(std::uintptr_t address) {
  TResolvedAddress r;
  if (dwfl_addrmodule(session_->Handle, address)) r.Kind = TVigrunEntryKind::ModuleOnly;
  return r;
}

// The library's own levels are reduced to the module alone; of an address that is the library's
// through and through one such entry stays, of one that only inlines the library's code none.
TResolvedLevels TAddressResolver::Filtered(const TResolvedLevels& levels, bool keepLibraryFrames) {
  const QString library = QStringLiteral(VIGRUNLOG_SOURCE_DIR);
  if (keepLibraryFrames || library.isEmpty()) return levels;
  TResolvedLevels kept;
  for (const TResolvedAddress& level : levels)
    if (!IsLibraryCode(level)) kept.push_back(level);
  if (kept.empty()) {
    TResolvedAddress hidden;
    hidden.Kind = TVigrunEntryKind::ModuleOnly;
    kept.push_back(hidden);
  }
  return kept;
}

TResolvedLevels TAddressResolver::ResolveWithDebug(std::uintptr_t address) {
  TResolvedAddress r;
  Dwfl_Module* module = dwfl_addrmodule(session_->Handle, address);
  if (!module) return {r};

  if (Dwfl_Line* line = dwfl_module_getsrc(module, address)) {
    int number = 0;
    if (const char* source = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
      r.SourcePath = QString::fromUtf8(source);
      r.Line = number;
    }
  }
  Dwarf_Addr bias = 0;
  Dwarf_Die* cu = dwfl_module_addrdie(module, address, &bias);
  if (cu)
    if (const char* name = dwarf_diename(cu)) r.CompileUnit = QString::fromUtf8(name);

  // From the innermost scope out: each function level takes the place found so far (the address's
  // own line for the first), and an inlined one hands its call site on to the level that holds it.
  // The scopes of the address name only the innermost one and what lexically holds its definition;
  // the chain of callers is the innermost scope's own parents in the tree of the code.
  TResolvedLevels levels;
  Dwarf_Die* scopes = nullptr;
  int count = cu ? dwarf_getscopes(cu, address - bias, &scopes) : 0;
  if (count > 0) {
    Dwarf_Die innermost = scopes[0];
    std::free(scopes);
    scopes = nullptr;
    count = dwarf_getscopes_die(&innermost, &scopes);
  }
  for (int i = 0; i < count; ++i) {
    const int tag = dwarf_tag(&scopes[i]);
    if (tag != DW_TAG_subprogram && tag != DW_TAG_inlined_subroutine) continue;
    FunctionScope function;
    DescribeFunction(&scopes[i], &function, session_->Classes);
    if (!function.Name.isEmpty()) {
      TResolvedAddress level = r;
      level.Unit = level.SourcePath.section(QLatin1Char('/'), -1);
      level.Procedure = function.Name;
      level.Class = function.ClassName;
      // The offset counts lines from the procedure's first line; a function split into hot and cold
      // parts has no single entry, but its declaration still names that line.
      if (level.Line > 0 && function.FirstLine > 0) {
        if (level.Line >= function.FirstLine) level.Offset = level.Line - function.FirstLine;
      } else if (level.Line > 0 && function.HasEntry) {
        if (Dwfl_Line* first = dwfl_module_getsrc(module, function.Entry + bias)) {
          int firstLine = 0;
          if (dwfl_lineinfo(first, nullptr, &firstLine, nullptr, nullptr, nullptr) && level.Line >= firstLine)
            level.Offset = level.Line - firstLine;
        }
      }
      level.Kind = KindOf(level);
      levels.push_back(level);
    }
    if (tag == DW_TAG_subprogram && !function.Name.isEmpty()) break;
    if (tag == DW_TAG_inlined_subroutine) {
      QString path;
      int line = 0;
      if (CallSite(&scopes[i], cu, &path, &line)) {
        r.SourcePath = path;
        r.Line = line;
      } else {
        r.SourcePath.clear();
        r.Line = 0;
      }
    }
  }
  std::free(scopes);
  if (!levels.empty()) return levels;

  // The symbol table, or the exported symbols: the nearest symbol below the address.
  r.Unit = r.SourcePath.section(QLatin1Char('/'), -1);
  GElf_Off offset = 0;
  GElf_Sym symbol;
  if (const char* name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr))
    SplitQualifiedName(WithoutParameters(Demangle(name)), r.Unit, &r.Class, &r.Procedure);
  r.Kind = KindOf(r);
  return {r};
}

TFrameChain TAddressResolver::FrameChain(const std::array<std::uint64_t, kRegisterCount>& registers, std::uint32_t thread, const TWordReader& read) {
  std::lock_guard guard(session_->Lock);
  if (!session_->Handle || session_->Offline) return {};
  FrameWalk& walk = session_->Walk;
  if (!session_->Attached) session_->Attached = dwfl_attach_state(session_->Handle, nullptr, ::getpid(), &kFrameCallbacks, &walk);
  if (!session_->Attached) return {};
  walk = FrameWalk{};
  walk.Registers = &registers;
  walk.Read = &read;
  walk.Thread = thread > 0 ? static_cast<pid_t>(thread) : ::getpid();
  // Zero: the last frame's return address is undefined by its own information (the thread's start).
  walk.Chain.Complete = dwfl_getthread_frames(session_->Handle, walk.Thread, TakeFrame, &walk) == 0;
  return std::move(walk.Chain);
}

TVigrunStackEntry EntryOf(const TResolvedAddress& resolved, TVigrunEntryKind kind, const TVigrunModuleInfo* module,
                          std::uintptr_t address, std::uint32_t thread) {
  TVigrunStackEntry e;
  e.Kind = kind;
  e.Module = module;
  e.Thread = thread;
  e.Address = address;
  e.Unit = resolved.Unit.left(255);
  e.Class = resolved.Class.left(255);
  e.Procedure = resolved.Procedure.left(255);
  e.Line = resolved.Line;
  e.Offset = resolved.Offset;
  return e;
}

bool IsLibraryCode(const TResolvedAddress& resolved) {
  const QString library = QStringLiteral(VIGRUNLOG_SOURCE_DIR);
  return !library.isEmpty() && (resolved.SourcePath.startsWith(library) || resolved.CompileUnit.startsWith(library));
}

TAddressResolver& ProcessResolver() {
  static TAddressResolver* resolver = new TAddressResolver;
  return *resolver;
}

namespace {

// Where the last "::" outside template arguments starts; -1 when there is none.
qsizetype LastScopeSeparator(const QString& name) {
  int depth = 0;
  qsizetype cut = -1;
  for (qsizetype i = 0; i + 1 < name.size(); ++i) {
    const QChar c = name[i];
    if (c == QLatin1Char('<')) ++depth;
    else if (c == QLatin1Char('>')) --depth;
    else if (depth == 0 && c == QLatin1Char(':') && name[i + 1] == QLatin1Char(':')) cut = i++;
  }
  return cut;
}

}  // namespace

void SplitQualifiedName(const QString& qualified, const QString& unit, QString* className, QString* procedure) {
  const qsizetype cut = LastScopeSeparator(qualified);
  className->clear();
  *procedure = cut < 0 ? qualified : qualified.mid(cut + 2);
  if (procedure->startsWith(QLatin1Char('@'))) (*procedure)[0] = QLatin1Char('_');
  if (cut < 0) return;
  const QString scope = qualified.left(cut);
  const qsizetype ownerCut = LastScopeSeparator(scope);
  QString owner = ownerCut < 0 ? scope : scope.mid(ownerCut + 2);
  const QString unitName = unit.section(QLatin1Char('.'), 0, 0);
  if (owner == QLatin1String("(anonymous namespace)") || owner.compare(unitName, Qt::CaseInsensitive) == 0) owner.clear();
  *className = owner;
}
