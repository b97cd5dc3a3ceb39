// The state lives in function-local statics: the library starts before the program's own static
// objects, in whatever order the linker placed the modules.
#include "process_state.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

TPerThreadState& ThisThread() {
  static thread_local TPerThreadState state;
  return state;
}

TVigrunProcessState& State() {
  // Never destroyed: threads and fatal signals may still reach it while the process ends.
  static TVigrunProcessState* state = new TVigrunProcessState;
  return *state;
}

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool IsThreadExcluded(pid_t id) {
  TVigrunProcessState& s = State();
  std::lock_guard guard(s.ThreadFilterLock);
  return std::find(s.ExcludedThreads.begin(), s.ExcludedThreads.end(), id) != s.ExcludedThreads.end();
}

void CurrentStackBounds(std::uintptr_t* low, std::uintptr_t* high) {
  TPerThreadState& t = ThisThread();
  if (t.StackHigh == 0) {
    pthread_attr_t attributes;
    void* base = nullptr;
    std::size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstack(&attributes, &base, &size);
      pthread_attr_destroy(&attributes);
    }
    t.StackLow = reinterpret_cast<std::uintptr_t>(base);
    t.StackHigh = t.StackLow + size;
  }
  *low = t.StackLow;
  *high = t.StackHigh;
}

void TVigrunThreadsList::Add(const TThreadEntry& entry) {
  std::unique_lock guard(lock_);
  // A thread that ended without being seen (killed, or not started by the wrapper) leaves no entry behind.
  std::erase_if(entries_, [&](const TThreadEntry& e) { return e.Id == entry.Id || ::syscall(SYS_tgkill, getpid(), e.Id, 0) != 0; });
  entries_.push_back(entry);
}

void TVigrunThreadsList::Remove(pid_t id) {
  std::unique_lock guard(lock_);
  std::erase_if(entries_, [&](const TThreadEntry& e) { return e.Id == id; });
}

void TVigrunThreadsList::MarkResumed(pid_t id) {
  std::unique_lock guard(lock_);
  for (TThreadEntry& e : entries_)
    if (e.Id == id) e.Resumed = true;
}

std::vector<TThreadEntry> TVigrunThreadsList::Snapshot() const {
  std::shared_lock guard(lock_);
  return entries_;
}
