// A library built without debug information: the blocks it allocates have no source line.
#include <cstdlib>

extern "C" __attribute__((visibility("default"), noinline)) void* KeepUnlinedBlock() { return std::malloc(32); }
