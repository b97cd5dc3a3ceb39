// A program that ends by a real fatal signal in the way its first argument names. Before the
// failure it prints "fault-line N": the source line where the failing call or instruction is, and
// for a failure in main "function-line N": the line where main begins.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QMutex>
#include <QString>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "vigrunlog/VigrunLog.h"

namespace {

// Written without the standard streams, which one case holds locked in another thread.
void FaultLine(int line) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "fault-line %d\n", line);
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text, static_cast<std::size_t>(length));
}

volatile int* volatile nowhere = nullptr;  // not known to be null: the write stays a write

// Where the recursion runs out of stack: the first store into its frame.
constexpr int kOutOfStackLine = __LINE__ + 3;
__attribute__((noinline)) int Recursion(int depth, volatile bool* deeper) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (*deeper) return Recursion(depth + 1, deeper) + frame[0];
  return frame[0];
}

std::atomic<bool> insideConstructor{false};

// Waits (a bounded while) until another thread is where the case needs it.
void WaitFor(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// Called by the loaded library's constructor, with the loader's lock held.
extern "C" __attribute__((visibility("default"))) void ConstructorRunning() {
  insideConstructor = true;
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

constexpr int kMainLine = __LINE__ + 1;
int main(int argc, char** argv) {
  const QByteArray mode = argc > 1 ? argv[1] : "";
  if (mode == "segv-main") {
    char first[32];
    const int length = std::snprintf(first, sizeof first, "function-line %d\n", kMainLine);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, first, static_cast<std::size_t>(length));
    FaultLine(__LINE__ + 1);
    *nowhere = 0x51;
  } else if (mode == "segv-worker") {
    std::thread([] {
      FaultLine(__LINE__ + 1);
      *nowhere = 0x52;
    }).join();
  } else if (mode == "abort-in-malloc") {
    // A freed block in the unsorted bin gets a size no chunk can have: the next search aborts.
    char* freed = static_cast<char*>(std::malloc(2000));
    void* guard = std::malloc(32);
    std::free(freed);
    *reinterpret_cast<std::uint64_t*>(freed - 8) = 0x4141414141414140ull;
    FaultLine(__LINE__ + 1);
    void* next = std::malloc(3000);
    std::printf("%p %p\n", guard, next);
  } else if (mode == "abort-in-free") {
    // The chunk after the block gets a size no chunk can have: its free aborts.
    char* block = static_cast<char*>(std::malloc(2000));
    void* guard = std::malloc(2000);
    const std::size_t usable = malloc_usable_size(block);
    *reinterpret_cast<std::uint64_t*>(block + usable) = 8;
    FaultLine(__LINE__ + 1);
    std::free(block);
    std::printf("%p\n", guard);
  } else if (mode == "loader-lock") {
    // Another thread is inside a library's constructor, where the dynamic loader holds its lock.
    std::thread([folder = QByteArray(argv[2])] { ::dlopen((folder + "/libvigrun_slow_constructor.so").constData(), RTLD_NOW); }).detach();
    WaitFor(insideConstructor);
    FaultLine(__LINE__ + 1);
    *nowhere = 0x53;
  } else if (mode == "qmutex-held") {
    // Another thread holds a QMutex, and the lock of the standard error stream, and sleeps.
    static QMutex held;
    static std::atomic<bool> holding{false};
    std::thread([] {
      QMutexLocker locker(&held);
      flockfile(stderr);
      flockfile(stdout);
      holding = true;
      std::this_thread::sleep_for(std::chrono::seconds(60));
    }).detach();
    std::thread([] {
      WaitFor(holding);
      QMutexLocker waiting(&held);
    }).detach();
    WaitFor(holding);
    FaultLine(__LINE__ + 1);
    *nowhere = 0x54;
  } else if (mode == "overflow") {
    static volatile bool deeper = true;
    FaultLine(kOutOfStackLine);
    return Recursion(0, &deeper);
  } else if (mode == "two-threads") {
    std::barrier together(2);
    const auto fail = [&together] {
      together.arrive_and_wait();
      *nowhere = 0x55;
    };
    FaultLine(__LINE__ - 2);
    std::thread a(fail), b(fail);
    a.join();
    b.join();
  } else if (mode == "sigbus") {
    // A mapping longer than its file: the page past the end has nothing behind it.
    char path[] = "/tmp/vigrun-sigbus-XXXXXX";
    const int fd = ::mkstemp(path);
    ::unlink(path);
    const long page = ::sysconf(_SC_PAGESIZE);
    if (fd < 0 || ::ftruncate(fd, page) != 0) return 2;
    auto* mapped = static_cast<volatile char*>(::mmap(nullptr, static_cast<std::size_t>(page) * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (mapped == MAP_FAILED) return 2;
    FaultLine(__LINE__ + 1);
    mapped[page] = 1;
  } else if (mode == "report-stuck") {
    // A handler of the program's that never returns: the whole report cannot be finished.
    VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord&, bool&) {
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    };
    FaultLine(__LINE__ + 1);
    *nowhere = 0x56;
  } else if (mode == "sigill") {
    FaultLine(__LINE__ + 1);
    asm volatile("ud2");
  } else if (mode == "wait-for-signal" || mode == "wait-for-signal-stuck") {
    // Another process sends the fatal signal; "waiting" tells it when the handlers are in place.
    // Stuck: a handler of the program's never returns, so only the minimal report is made.
    if (mode == "wait-for-signal-stuck")
      VigrunLogHandlers().ExceptionNotify = [](TVigrunExceptionRecord&, bool&) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
      };
    const char waiting[] = "waiting\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, waiting, sizeof waiting - 1);
    for (;;) ::pause();
  } else if (mode == "sigfpe") {
    volatile int zero = 0;
    FaultLine(__LINE__ + 1);
    volatile int result = 10 / zero;
    return result;
  }
  std::fprintf(stderr, "no failure for mode \"%s\"\n", mode.constData());
  return 2;
}
