// The class of a C++ object read from its memory: its virtual table's type information.
#pragma once

#include <QString>
#include <cstdint>

// The demangled class name of the polymorphic object at `address`, or an empty text when the
// memory there does not lead to the run-time's type information. Every read is checked: any
// address may be given.
QString ObjectClassName(std::uintptr_t address, std::uint64_t size);
