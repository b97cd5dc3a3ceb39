// C++'s operator new and delete of the process, taken by the memory layer: an object made with
// `new` is recorded as an object instance, and its stacks begin at the new-expression.
#include <cstddef>
#include <new>

#include "leaks/layer_entries.h"

namespace {

// A size of 0 becomes 1, so that each new-expression gets a distinct pointer; a failed allocation
// calls the installed new_handler and retries, until the layer succeeds or no handler is left and
// std::bad_alloc is thrown. The block is not zeroed.
void* NewOrThrow(std::size_t size, std::size_t alignment, TBlockKind kind, const void* frame) {
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = LayerAllocate(size, alignment, kind, frame, false)) return p;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

// Catches std::bad_alloc and anything a new_handler throws, so the nothrow forms return null
// instead.
void* NewOrNull(std::size_t size, std::size_t alignment, TBlockKind kind, const void* frame) noexcept {
  try {
    return NewOrThrow(size, alignment, kind, frame);
  } catch (...) {
    return nullptr;
  }
}

// Alignments below 16 are raised to the layer's minimum: align_val_t(8) gives 16, align_val_t(64)
// stays 64.
std::size_t Alignment(std::align_val_t a) { return static_cast<std::size_t>(a) < 16 ? 16 : static_cast<std::size_t>(a); }

}  // namespace

// Without noinline, __builtin_frame_address(0) would be the caller's frame and the captured stacks
// would begin one level too high; default visibility makes these the operators the whole process
// uses.
#define VIGRUN_OPERATOR __attribute__((visibility("default"), noinline))

// Scalar new records an Object block, array new a Data block: only blocks made by scalar new are
// later given a class name in the leak report.
VIGRUN_OPERATOR void* operator new(std::size_t size) { return NewOrThrow(size, 16, TBlockKind::Object, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void* operator new[](std::size_t size) { return NewOrThrow(size, 16, TBlockKind::Data, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return NewOrNull(size, 16, TBlockKind::Object, __builtin_frame_address(0));
}
VIGRUN_OPERATOR void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return NewOrNull(size, 16, TBlockKind::Data, __builtin_frame_address(0));
}
VIGRUN_OPERATOR void* operator new(std::size_t size, std::align_val_t a) {
  return NewOrThrow(size, Alignment(a), TBlockKind::Object, __builtin_frame_address(0));
}
VIGRUN_OPERATOR void* operator new[](std::size_t size, std::align_val_t a) {
  return NewOrThrow(size, Alignment(a), TBlockKind::Data, __builtin_frame_address(0));
}
VIGRUN_OPERATOR void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewOrNull(size, Alignment(a), TBlockKind::Object, __builtin_frame_address(0));
}
VIGRUN_OPERATOR void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return NewOrNull(size, Alignment(a), TBlockKind::Data, __builtin_frame_address(0));
}

// Every form of delete ends in LayerRelease, which returns at once on null; the size and alignment
// arguments are ignored, since the block's own header records its size and where its memory
// begins.
VIGRUN_OPERATOR void operator delete(void* p) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete[](void* p) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete(void* p, std::size_t) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete[](void* p, std::size_t) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete(void* p, const std::nothrow_t&) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete[](void* p, const std::nothrow_t&) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete(void* p, std::align_val_t) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete[](void* p, std::align_val_t) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete(void* p, std::size_t, std::align_val_t) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
VIGRUN_OPERATOR void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { LayerRelease(p, __builtin_frame_address(0)); }
