// process_vm_readv on the own process: the kernel checks the mapping and answers EFAULT.
#include "memory_reader.h"

#include <sys/uio.h>
#include <unistd.h>

bool ReadMemory(std::uintptr_t address, void* buffer, std::size_t size) {
  if (size == 0) return true;
  // A null address, or a range that wraps past the top of the address space, is refused before any
  // system call is made.
  if (address == 0 || address + size < address) return false;
  iovec local{buffer, size};
  iovec remote{reinterpret_cast<void*>(address), size};
  return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

bool IsReadable(std::uintptr_t address, std::size_t size) {
  unsigned char scratch[64];
  while (size > 0) {
    // Checks in chunks of at most 64 bytes, so a range of 150 bytes is read as 64, 64 and 22; any
    // failed chunk answers false.
    const std::size_t part = size < sizeof scratch ? size : sizeof scratch;
    if (!ReadMemory(address, scratch, part)) return false;
    address += part;
    size -= part;
  }
  return true;
}
