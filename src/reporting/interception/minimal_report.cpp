// Everything here after the preparation is async-signal-safe: static buffers, system calls only.
#include "minimal_report.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "pipeline/report_pipeline.h"

namespace {

// Filled once by PrepareMinimalReport before any failure, so the handler never has to build a
// path; lockPath has room for the log path plus ".lock" and its terminator.
char logPath[4096];
char lockPath[4096 + 8];
bool writeLog = false;

// One line of /proc/self/maps. Path points into mapsText, so it stays valid only until the next
// ReadMappings.
struct TMapping {
  std::uintptr_t Start, End, Offset;
  bool Readable, Executable;
  const char* Path;
};
// Static storage, so the handler never allocates. The maps text is limited to 1 MiB and the table
// to 4096 mappings; anything beyond is dropped.
char mapsText[1 << 20];
TMapping mappings[4096];
int mappingCount = 0;

// Reads lowercase hex digits and leaves p on the first other character, which the caller steps
// over. For example, "7f3a-" gives 0x7f3a with p left on '-'.
std::uintptr_t Hex(const char*& p) {
  std::uintptr_t value = 0;
  for (;; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') value = value * 16 + static_cast<std::uintptr_t>(c - '0');
    else if (c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uintptr_t>(c - 'a' + 10);
    else return value;
  }
}

// "start-end perms offset device inode path" per line.
void ReadMappings() {
  // Reset first, so a failed open leaves no mappings from an earlier call.
  mappingCount = 0;
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::size_t length = 0;
  for (;;) {
    // One byte is kept back for the terminator. Once the buffer is full, the request shrinks to
    // zero bytes, read returns 0 and the loop ends, so an oversized maps file is cut short.
    const ssize_t n = ::read(fd, mapsText + length, sizeof mapsText - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += static_cast<std::size_t>(n);
  }
  ::close(fd);
  mapsText[length] = '\0';
  char* line = mapsText;
  while (*line && mappingCount < static_cast<int>(sizeof mappings / sizeof mappings[0])) {
    char* end = line;
    while (*end && *end != '\n') ++end;
    // Whether this line ended the text must be noted before its newline is overwritten; the loop
    // uses it to stop after the last line.
    const bool last = *end == '\0';
    *end = '\0';
    const char* p = line;
    TMapping m{};
    m.Start = Hex(p);
    ++p;
    m.End = Hex(p);
    ++p;
    // The perms field looks like "r-xp": index 0 is read and index 2 is execute. Adding 5 skips
    // the four letters and the space.
    m.Readable = p[0] == 'r';
    m.Executable = p[2] == 'x';
    p += 5;
    m.Offset = Hex(p);
    // Skip the device and the inode to the path, which may be absent.
    for (int field = 0; field < 2 && *p; ++field) {
      while (*p == ' ') ++p;
      while (*p && *p != ' ') ++p;
    }
    while (*p == ' ') ++p;
    // Anonymous mappings leave Path as an empty string, which callers test with *m->Path.
    m.Path = p;
    mappings[mappingCount++] = m;
    if (last) break;
    line = end + 1;
  }
}

// A linear search that returns the first mapping whose half-open range holds the address, or null.
const TMapping* MappingOf(std::uintptr_t address) {
  for (int i = 0; i < mappingCount; ++i)
    if (address >= mappings[i].Start && address < mappings[i].End) return &mappings[i];
  return nullptr;
}

// A fixed 64 KiB buffer that never allocates. Additions beyond its capacity are silently cut off.
class TText {
 public:
  void Add(const char* s) {
    while (*s && length_ < sizeof text_ - 1) text_[length_++] = *s++;
  }
  // Writes exactly `digits` hex digits: high digits are zero-padded and higher bits are dropped.
  // For example, 0x1F with 8 digits gives "0000001F".
  void AddHex(std::uintptr_t value, int digits) {
    char digitsText[17];
    for (int i = digits - 1; i >= 0; --i, value >>= 4) digitsText[i] = "0123456789ABCDEF"[value & 15];
    digitsText[digits] = '\0';
    Add(digitsText);
  }
  // Digits are produced least significant first and then reversed. For example, -42 gives "24",
  // which is written as "-" followed by "42".
  void AddNumber(long value) {
    char reversed[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long rest = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
      reversed[n++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest);
    if (negative) Add("-");
    char forward[24];
    for (int i = 0; i < n; ++i) forward[i] = reversed[n - 1 - i];
    forward[n] = '\0';
    Add(forward);
  }
  const char* Data() const { return text_; }
  std::size_t Length() const { return length_; }

 private:
  char text_[65536];
  std::size_t length_ = 0;
};
TText report;

// Returns the part after the last '/', or "?" when nothing follows it.
const char* FileName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') name = p + 1;
  return *name ? name : "?";
}

// The class is chosen by signal and, for SIGFPE, by si_code, using the same names as the
// exceptions of the whole report.
const char* ClassOf(int signal, const siginfo_t* info) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      return "EAccessViolation";
    case SIGFPE:
      return info->si_code == FPE_INTDIV ? "EDivByZero" : info->si_code == FPE_INTOVF ? "EIntOverflow" : "EInvalidOp";
    case SIGILL:
      return "EPrivilege";
    default:
      return "EAbortSignal";
  }
}

// Writes one row as |address|module|+offset|. The offset is the address minus the mapping start
// plus the file offset. For example, 0x401234 in a mapping that starts at 0x401000 with file
// offset 0x1000 gives +00002234.
void AddFrame(std::uintptr_t address) {
  const TMapping* m = MappingOf(address);
  report.Add("|");
  report.AddHex(address, 16);
  report.Add("|");
  report.Add(m && *m->Path ? FileName(m->Path) : "?");
  report.Add("|+");
  report.AddHex(m ? address - m->Start + m->Offset : 0, 8);
  report.Add("|\r\n");
}

// Only executable mappings backed by a file count; anonymous ones and bracketed names such as
// [vdso] are excluded.
bool IsCode(std::uintptr_t address) {
  const TMapping* m = MappingOf(address);
  return m && m->Executable && *m->Path && *m->Path != '[';
}

void Build(int signal, const siginfo_t* info, const ucontext_t* context, std::uintptr_t stackTop) {
  const auto pc = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
  const auto sp = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
  report.Add("VigrunLog 6.0.21\r\n\r\nException:\r\n------------\r\n  2.2 Address : ");
  report.AddHex(pc, 16);
  report.Add("\r\n  2.5 Type    : ");
  report.Add(ClassOf(signal, info));
  report.Add("\r\n  2.6 Message : Signal ");
  if (SentByProcess(signal, info)) {
    // A sent signal's si_addr holds the sender's process and user, not an address.
    const char* name = sigabbrev_np(signal);
    const char* description = sigdescr_np(signal);
    report.Add("SIG");
    report.Add(name ? name : "?");
    report.Add(" (");
    report.Add(description ? description : "?");
    report.Add(") was sent by process ");
    report.AddNumber(info->si_pid);
    report.Add(" (user ");
    report.AddNumber(static_cast<long>(info->si_uid));
    report.Add(")");
  } else {
    report.AddNumber(signal);
    report.Add(" at address ");
    report.AddHex(pc, 16);
    report.Add(", access of address ");
    report.AddHex(reinterpret_cast<std::uintptr_t>(info->si_addr), 16);
  }
  report.Add(".\r\n  2.10 Note   : The full report could not be made in time: raw frames only.\r\n\r\n");
  report.Add("Call Stack Information:\r\n------------------------\r\n|Address         |Module|Offset   |\r\n");
  report.Add("----------------------------------\r\n");
  AddFrame(pc);
  // The words on the stack that point into code, from the fault upwards: the likely return addresses.
  std::uintptr_t top = stackTop;
  // When the recorded top is unknown or not above sp, the end of sp's mapping is used instead. If
  // sp's mapping is unreadable, the end of the mapping that begins where it ends is used.
  if (!top || top <= sp) {
    const TMapping* m = MappingOf(sp);
    if (m && !m->Readable) m = MappingOf(m->End);
    top = m ? m->End : sp;
  }
  const TMapping* stack = MappingOf(sp);
  // Without a readable mapping at sp, the report holds only the pc frame.
  if (!stack || !stack->Readable) return;
  // Clamping keeps the scan inside the mapping it reads.
  if (top > stack->End) top = stack->End;
  int frames = 0;
  // The scan starts at sp rounded down to 8 bytes and stops after 48 frames. Every word that
  // points into code is listed, including stale ones.
  for (std::uintptr_t at = sp & ~std::uintptr_t{7}; at + 8 <= top && frames < 48; at += 8) {
    const std::uintptr_t word = *reinterpret_cast<const std::uintptr_t*>(at);
    if (!IsCode(word)) continue;
    AddFrame(word);
    ++frames;
  }
}

// Continues after partial writes and EINTR, and gives up silently on any other failure.
void Append(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

bool SentByProcess(int signal, const siginfo_t* info) {
  const bool sent = info->si_code == SI_USER || info->si_code == SI_TKILL || info->si_code == SI_QUEUE;
  return sent && !(signal == SIGABRT && info->si_pid == ::getpid());
}

void PrepareMinimalReport(const TVigrunModuleOptions& options) {
  writeLog = options.WriteLogFile;
  const QByteArray path = QFile::encodeName(LogFilePath(options));
  // An empty path, or one too long to fit with its terminator, turns logging off instead of being
  // truncated.
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof logPath) {
    writeLog = false;
    return;
  }
  // The copy includes the terminator; ".lock" is copied with its own terminator, which is why it
  // takes 6 bytes.
  std::memcpy(logPath, path.constData(), static_cast<std::size_t>(path.size()) + 1);
  std::memcpy(lockPath, path.constData(), static_cast<std::size_t>(path.size()));
  std::memcpy(lockPath + path.size(), ".lock", 6);
}

void WriteMinimalReport(int signal, const siginfo_t* info, const ucontext_t* context, std::uintptr_t stackTop) {
  // Mappings are read at failure time, so modules loaded after preparation are found.
  ReadMappings();
  Build(signal, info, context, stackTop);
  report.Add("----------------------------------\r\n");
  if (!writeLog) return;
  // The whole report may be writing right now; it is waited for a second at most.
  const int lock = ::open(lockPath, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  // Tries 20 times at 50 ms intervals; if the lock is still not taken, the report is written
  // without it.
  if (lock >= 0)
    for (int tries = 0; tries < 20 && ::flock(lock, LOCK_EX | LOCK_NB) != 0; ++tries) {
      const timespec pause{0, 50 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  const int fd = ::open(logPath, O_RDWR | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat status {};
  // Only a regular file is written, and O_NOFOLLOW refuses a symbolic link as the final path
  // component.
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    static const char separator[] = "\r\n\r\n\r\n";
    char end[6] = {};
    // The separator is added only when the log does not already end with it, or when its last six
    // bytes cannot be read.
    if (status.st_size > 0 && (::pread(fd, end, 6, status.st_size - 6) != 6 || std::memcmp(end, separator, 6) != 0))
      Append(fd, separator, 6);
    Append(fd, report.Data(), report.Length());
    Append(fd, separator, 6);
    ::fsync(fd);
  }
  if (fd >= 0) ::close(fd);
  if (lock >= 0) ::close(lock);
}

// Rereads the maps, which replaces the mapping table that any earlier ReadMappings filled.
std::uintptr_t StackTopAround(std::uintptr_t position) {
  ReadMappings();
  const TMapping* m = MappingOf(position);
  return m ? m->End : 0;
}
