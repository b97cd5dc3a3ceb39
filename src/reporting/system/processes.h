// The processes list, from /proc.
#pragma once

#include "vigrunlog/TVigrunStackList.h"

// Every process that can be seen: identifier, path (or its name when the path cannot be read),
// the version its file name carries, resident memory in bytes, priority class and thread count.
// A process that ends while it is read is left out.
TVigrunProcessesList ReadProcesses();
