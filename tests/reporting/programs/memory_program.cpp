// A program that misuses memory for real in the way its first argument names, with the memory
// layer on. It prints on standard error the source lines the tests expect in the reports.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "leaks/memory_layer.h"

extern "C" void* KeepUnlinedBlock();

// Code without a frame chain keeps anything in its frame pointer: here the highest addresses,
// whose sum with a frame's size wraps around.
asm(R"(
  .text
  .globl AllocateUnderGarbageFramePointer
  .type AllocateUnderGarbageFramePointer, @function
AllocateUnderGarbageFramePointer:
  push %rbp
  mov $-16, %rbp
  mov $40, %edi
  call malloc@PLT
  pop %rbp
  ret
)");
extern "C" void* AllocateUnderGarbageFramePointer();
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);

namespace {

void* volatile kept[64];

void SayLine(const char* label, int line) { std::fprintf(stderr, "%s line: %d\n", label, line); }

__attribute__((noinline)) void* LeakOneBlock() {
  void* p = std::malloc(48);
  SayLine("leak", __LINE__ - 1);
  return p;
}

// A leaked object whose constructor allocates a block of its own.
class TLeakyObject {
 public:
  TLeakyObject() : buffer_(std::malloc(64)) {}
  virtual ~TLeakyObject() { std::free(buffer_); }

 private:
  void* buffer_;
};

__attribute__((noinline)) TLeakyObject* LeakOneObject() {
  auto* object = new TLeakyObject;
  SayLine("object", __LINE__ - 1);
  return object;
}

// The same with a constructor that is called, and allocates one call further down.
class TLeakyParent {
 public:
  __attribute__((noinline)) TLeakyParent() : child_(MakeChild()) {}
  virtual ~TLeakyParent() { std::free(child_); }

 private:
  __attribute__((noinline)) static void* MakeChild() { return std::malloc(100); }
  void* child_;
};

__attribute__((noinline)) TLeakyParent* LeakOneParent() {
  auto* parent = new TLeakyParent;
  SayLine("parent", __LINE__ - 1);
  return parent;
}

__attribute__((noinline)) void FreeTwice() {
  char* p = static_cast<char*>(std::malloc(40));
  std::free(p);
  std::free(p);
  SayLine("second free", __LINE__ - 1);
}

__attribute__((noinline)) void WritePastTheEnd() {
  char* p = static_cast<char*>(std::malloc(40));
  p[40] = 'x';
  std::free(p);
  SayLine("overrun free", __LINE__ - 1);
}

__attribute__((noinline)) void WriteBeforeTheStart() {
  char* p = static_cast<char*>(std::malloc(40));
  std::memset(p - 4, 0, 4);
  std::free(p);
  SayLine("underrun free", __LINE__ - 1);
}

// Every kind of request of the allocator, each given back.
void UseAndFreeEverything() {
  void* a = std::malloc(100);
  void* b = std::calloc(10, 10);
  a = std::realloc(a, 5000);
  a = std::realloc(a, 10);
  void* c = nullptr;
  if (posix_memalign(&c, 256, 300) != 0) std::abort();
  void* d = std::aligned_alloc(64, 128);
  c = std::realloc(c, 600);
  auto* e = new std::vector<int>(1000, 7);
  auto* f = new char[77];
  char* g = strdup("copied by the C library");
  std::free(a);
  std::free(b);
  std::free(c);
  std::free(d);
  delete e;
  delete[] f;
  std::free(g);
  // A small block given back is kept by the thread for its next request of that size: calloc must
  // still hand it out zeroed, and a kept block freed again is still a second free.
  for (const std::size_t size : {std::size_t{1}, std::size_t{200}, std::size_t{1024}}) {
    auto* dirty = static_cast<unsigned char*>(std::malloc(size));
    std::memset(dirty, 0xAB, size);
    std::free(dirty);
    auto* clean = static_cast<unsigned char*>(std::calloc(1, size));
    for (std::size_t k = 0; k < size; ++k)
      if (clean[k] != 0) std::abort();
    std::free(clean);
  }
  // Blocks the layer never gave out (glibc's own, one of them at a page's start, where the page
  // before may hold nothing) are passed on unchanged.
  std::free(__libc_malloc(64));
  std::free(__libc_memalign(4096, 100));
}

// Four threads allocate, fill, check and free blocks of many sizes for a few seconds, their own
// and, through slots they all share, each other's; what is left in the shared slots is freed by the
// main thread once the threads that made it have ended.
int Hammer() {
  const std::size_t before = LiveBlockCount();
  std::atomic<long> damaged{0}, operations{0};
  // A shared block holds its size in its first bytes.
  std::vector<std::atomic<unsigned char*>> shared(512);
  const auto intact = [](const unsigned char* p, std::size_t size) {
    long bad = 0;
    for (std::size_t k = sizeof size; k < size; k += 61)
      if (p[k] != static_cast<unsigned char>(size + k)) ++bad;
    return bad;
  };
  const auto fill = [](unsigned char* p, std::size_t size) {
    for (std::size_t k = 0; k < size; ++k) p[k] = static_cast<unsigned char>(size + k);
    std::memcpy(p, &size, sizeof size);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &damaged, &operations, &shared, &intact, &fill] {
      std::mt19937 random(static_cast<unsigned>(t + 1));
      std::vector<std::pair<unsigned char*, std::size_t>> live(256, {nullptr, 0});
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      long count = 0;
      while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 1000; ++i, ++count) {
          if (random() % 2 == 0) {
            unsigned char* p = shared[random() % shared.size()].exchange(nullptr);
            if (!p) {
              const std::size_t size = sizeof(std::size_t) + random() % 9000;
              p = static_cast<unsigned char*>(std::malloc(size));
              fill(p, size);
              std::free(shared[random() % shared.size()].exchange(p));
              continue;
            }
            std::size_t size;
            std::memcpy(&size, p, sizeof size);
            damaged += intact(p, size);
            if (random() % 4 == 0) {
              size = sizeof(std::size_t) + random() % 9000;
              p = static_cast<unsigned char*>(std::realloc(p, size));
              fill(p, size);
              std::free(shared[random() % shared.size()].exchange(p));
              continue;
            }
            std::free(p);
            continue;
          }
          auto& [p, size] = live[random() % live.size()];
          if (p) {
            for (std::size_t k = 0; k < size; k += 61)
              if (p[k] != static_cast<unsigned char>(size + k)) ++damaged;
            if (random() % 4 == 0) {
              const std::size_t grown = 1 + random() % 9000;
              p = static_cast<unsigned char*>(std::realloc(p, grown));
              for (std::size_t k = 0; k < grown; ++k) p[k] = static_cast<unsigned char>(grown + k);
              size = grown;
              continue;
            }
            std::free(p);
            p = nullptr;
            continue;
          }
          size = 1 + random() % 9000;
          p = static_cast<unsigned char*>(random() % 2 ? std::malloc(size) : std::calloc(1, size));
          for (std::size_t k = 0; k < size; ++k) p[k] = static_cast<unsigned char>(size + k);
        }
      }
      for (auto& [p, size] : live) std::free(p);
      operations += count;
    });
  for (std::thread& t : threads) t.join();
  for (std::atomic<unsigned char*>& slot : shared) std::free(slot.exchange(nullptr));
  std::fprintf(stderr, "operations: %ld damaged: %ld live before: %zu after: %zu\n", operations.load(), damaged.load(),
               before, LiveBlockCount());
  return 0;
}

// Two hundred threads, one after the other, each give back seven blocks of every small size and
// end: what glibc holds for the program afterwards shows whether the blocks a thread kept for its
// next requests went back when it ended.
int ThreadsEnd() {
  const auto held = [] { return static_cast<long>(mallinfo2().uordblks); };
  const long before = held();
  for (int t = 0; t < 200; ++t)
    std::thread([] {
      std::vector<void*> blocks;
      for (std::size_t size = 16; size <= 1024; size += 16)
        for (int i = 0; i < 7; ++i) blocks.push_back(std::malloc(size));
      for (void* p : blocks) std::free(p);
    }).join();
  std::fprintf(stderr, "held before: %ld after: %ld\n", before, held());
  return 0;
}

// A thread keeps freed blocks for reuse and waits while the program forks. In the child, which
// does not have that thread, eight new threads take over the lists the parent's threads had and end:
// the blocks kept by a thread the child does not have must still not count as live.
int ForkAfterAThreadKeptBlocks() {
  std::mutex m;
  std::condition_variable changed;
  bool kept = false, forked = false;
  std::thread keeper([&] {
    std::vector<void*> blocks;
    for (std::size_t size = 16; size <= 160; size += 16)
      for (int i = 0; i < 7; ++i) blocks.push_back(std::malloc(size));
    for (void* p : blocks) std::free(p);
    std::unique_lock lock(m);
    kept = true;
    changed.notify_all();
    changed.wait(lock, [&] { return forked; });
  });
  {
    std::unique_lock lock(m);
    changed.wait(lock, [&] { return kept; });
  }
  const pid_t child = ::fork();
  if (child == 0) {
    const std::size_t before = LiveBlockCount();
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
      threads.emplace_back([&started] {
        std::free(std::malloc(32));
        ++started;
        while (started.load() < 8) std::this_thread::yield();
      });
    for (std::thread& t : threads) t.join();
    std::fprintf(stderr, "child live before: %zu after: %zu\n", before, LiveBlockCount());
    std::fflush(stderr);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  {
    std::lock_guard lock(m);
    forked = true;
  }
  changed.notify_all();
  keeper.join();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The block's own thread and another free the same block at the same moment, 200 times: each time
// one of the two frees is the second, and the block goes back once (the same failure repeated is
// logged once).
int FreeTheSameBlockFromTwoThreads() {
  constexpr int kRounds = 200;
  const std::size_t before = LiveBlockCount();
  std::atomic<void*> block{nullptr};
  std::atomic<int> round{0}, freed{0};
  std::thread other([&] {
    for (int r = 1; r <= kRounds; ++r) {
      while (round.load() != r) {
      }
      std::free(block.load());
      ++freed;
    }
  });
  for (int r = 1; r <= kRounds; ++r) {
    block = std::malloc(40);
    round = r;
    std::free(block.load());
    while (freed.load() != r) std::this_thread::yield();
  }
  other.join();
  // What the two threads allocate next must be sound blocks of their own.
  std::vector<unsigned char*> blocks;
  for (int i = 0; i < 1000; ++i) {
    auto* p = static_cast<unsigned char*>(std::malloc(40));
    std::memset(p, i & 0xFF, 40);
    blocks.push_back(p);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (int k = 0; k < 40; ++k)
      if (blocks[i][k] != (i & 0xFF)) std::abort();
  for (unsigned char* p : blocks) std::free(p);
  std::fprintf(stderr, "rounds: %d live before: %zu after: %zu\n", kRounds, before, LiveBlockCount());
  return 0;
}

}  // namespace

// Ten thousand blocks of 2,000 sizes from one place: the leak report's largest work.
__attribute__((noinline)) void LeakManyBlocks() {
  static void* blocks[10000];
  for (int i = 0; i < 10000; ++i) blocks[i] = std::malloc(static_cast<std::size_t>(i % 2000 + 1));
}

int main(int argc, char** argv) {
  const QByteArray mode = argc > 1 ? argv[1] : "";
  std::fprintf(stderr, "layer: %s\n", MemoryLayerInstalled() ? "on" : "off");
  // The moment main returns, for measuring what the end of the process takes.
  std::atexit([] { std::fprintf(stderr, "main ends at %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch())); });
  if (mode == "leak-ten") {
    for (int i = 0; i < 10; ++i) kept[i] = LeakOneBlock();
    UseAndFreeEverything();
    return 0;
  }
  if (mode == "leak-objects") {
    for (int i = 0; i < 3; ++i) kept[i] = LeakOneObject();
    for (int i = 3; i < 5; ++i) kept[i] = LeakOneParent();
    return 0;
  }
  if (mode == "leak-many") {
    LeakManyBlocks();
    return 0;
  }
  if (mode == "exit-inside") {
    // Ended from inside the run: what it holds is still in use, not forgotten.
    kept[0] = LeakOneBlock();
    std::exit(0);
  }
  if (mode == "no-leak") {
    UseAndFreeEverything();
    std::free(AllocateUnderGarbageFramePointer());
    return 0;
  }
  if (mode == "unlined") {
    for (int i = 0; i < 5; ++i) kept[i] = KeepUnlinedBlock();
    return 0;
  }
  if (mode == "segv") {
    // The report of a fatal signal is made inside its handler, allocating through the layer.
    kept[0] = LeakOneBlock();
    *static_cast<volatile int*>(nullptr) = 1;
  }
  if (mode == "double-free") FreeTwice();
  if (mode == "overrun") WritePastTheEnd();
  if (mode == "underrun") WriteBeforeTheStart();
  if (mode == "threads") return Hammer();
  if (mode == "threads-end") return ThreadsEnd();
  if (mode == "fork-kept") return ForkAfterAThreadKeptBlocks();
  if (mode == "racing-free") return FreeTheSameBlockFromTwoThreads();
  if (mode == "window-leak") {
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    QTimer::singleShot(100, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    kept[0] = LeakOneBlock();
  }
  std::fprintf(stderr, "continued\n");
  return 0;
}
