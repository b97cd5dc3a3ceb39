// Reading the process's own memory without ever faulting: an unmapped or protected address is a
// failed read, never a signal.
#pragma once

#include <cstddef>
#include <cstdint>

// True when all `size` bytes at `address` were copied into `buffer`.
bool ReadMemory(std::uintptr_t address, void* buffer, std::size_t size);

// True when the bytes can be read.
bool IsReadable(std::uintptr_t address, std::size_t size);
