// The start is found by stepping back from the address at most 70 bytes until a decoding from there
// lands on an instruction boundary at the address itself; the furthest such start gives the most
// instructions before it.
#include "assembler.h"

#include <capstone/capstone.h>

#include <cstring>

#include "stack/address_resolver.h"
#include "stack/memory_reader.h"

namespace {

// The most bytes read from the address onward; ReadCode halves this down to 16 when the tail
// cannot be read, so the sizes tried are 200, 100, 50 and 25.
constexpr std::size_t kBack = 70;
constexpr std::size_t kAhead = 200;

// Reads as much of [from, from + size) as can be read, shrinking from the front.
std::vector<std::uint8_t> ReadCode(std::uintptr_t address, std::uintptr_t* from) {
  std::vector<std::uint8_t> code;
  // Tries the largest back distance first, so a 70-byte step back with 200 bytes ahead (270 bytes)
  // comes before anything shorter; every back value from 70 down to 0 is tried with all four ahead
  // sizes, and an empty vector means none of them could be read.
  for (std::size_t back = kBack;; --back) {
    for (std::size_t ahead = kAhead; ahead >= 16; ahead /= 2) {
      // The vector is resized before each read so that its size is always the span that was just
      // read.
      code.resize(back + ahead);
      if (ReadMemory(address - back, code.data(), code.size())) {
        *from = address - back;
        return code;
      }
    }
    // Ends the loop explicitly, because decrementing an unsigned counter past 0 would wrap around
    // instead of ending it.
    if (back == 0) break;
  }
  return {};
}

}  // namespace

std::vector<TVigrunAsmLine> DecodeAround(std::uintptr_t address, TAddressResolver& resolver) {
  std::vector<TVigrunAsmLine> lines;
  std::uintptr_t from = 0;
  const std::vector<std::uint8_t> code = ReadCode(address, &from);
  if (code.empty()) return lines;
  csh handle;
  // When Capstone cannot open an x86-64 handle, the result is empty, as it is for unreadable code.
  if (cs_open(CS_ARCH_X86, CS_MODE_64, &handle) != CS_ERR_OK) return lines;
  cs_insn* instructions = nullptr;
  std::size_t count = 0;
  std::size_t at = 0;  // index of the instruction at the address
  // Starts are tried from the earliest readable byte forward, so the first start that lands keeps
  // the most instructions before the address.
  for (std::uintptr_t start = from; start <= address; ++start) {
    const std::size_t offset = start - from;
    // A count of 0 asks Capstone to decode until the buffer ends or an invalid byte stops it;
    // passing `start` makes each instruction carry its real address.
    count = cs_disasm(handle, code.data() + offset, code.size() - offset, start, 0, &instructions);
    bool lands = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (instructions[i].address == address) {
        lands = true;
        at = i;
        break;
      }
      if (instructions[i].address > address) break;
    }
    // On landing, the decoded instructions are kept for output; otherwise they are freed and the
    // next start is tried, and when no start lands the result stays empty.
    if (lands) break;
    cs_free(instructions, count);
    instructions = nullptr;
    count = 0;
  }
  if (instructions) {
    // The window is clamped at both ends: with `at` = 3 it runs from 0, and with `at` = 25 it
    // covers indices 15 to 35, or fewer when `count` ends sooner.
    const std::size_t first = at >= 10 ? at - 10 : 0;
    const std::size_t last = std::min(count, at + 11);
    for (std::size_t i = first; i < last; ++i) {
      TVigrunAsmLine line;
      line.Address = instructions[i].address;
      line.Text = QString::fromLatin1(instructions[i].mnemonic) + QLatin1Char(' ') + QString::fromLatin1(instructions[i].op_str);
      // Trimming drops the trailing space left after the mnemonic when an instruction has no
      // operands.
      line.Text = line.Text.trimmed();
      line.AtException = instructions[i].address == address;
      const TResolvedAddress where = resolver.Resolve(line.Address);
      // The location is joined as Unit.Class.Procedure, leaving out each empty part; it is filled
      // only when the resolver names a procedure.
      if (!where.Procedure.isEmpty()) {
        line.Location = where.Unit + (where.Unit.isEmpty() ? QString() : QStringLiteral(".")) +
                        (where.Class.isEmpty() ? QString() : where.Class + QLatin1Char('.')) + where.Procedure;
        line.Line = where.Line;
        line.Offset = where.Offset;
      }
      lines.push_back(std::move(line));
    }
    cs_free(instructions, count);
  }
  cs_close(&handle);
  return lines;
}

TVigrunCpuState ProcessorState(const TVigrunCpuState& registers, std::uintptr_t address, const std::uint8_t* stackCopy,
                               std::uintptr_t copyStart, std::size_t copyLength) {
  TVigrunCpuState cpu = registers;
  if (!cpu.Valid) return cpu;
  const std::uintptr_t sp = cpu.Registers[kRegRsp];
  // Each slot is taken from the copy only when all 8 of its bytes lie inside it; otherwise live
  // memory is read, and the first slot that cannot be read ends the list.
  for (int i = 0; i < 16; ++i) {
    const std::uintptr_t slot = sp + 8 * i;
    std::uint64_t value = 0;
    const bool copied = stackCopy && slot >= copyStart && slot + 8 <= copyStart + copyLength;
    if (copied)
      std::memcpy(&value, stackCopy + (slot - copyStart), 8);
    else if (!ReadMemory(slot, &value, 8))
      break;
    cpu.Stack.emplace_back(slot, value);
  }
  cpu.MemoryAddress = address;
  std::uint8_t bytes[256];
  std::size_t readable = sizeof bytes;
  while (readable > 0 && !ReadMemory(address, bytes, readable)) readable /= 2;
  cpu.Memory.assign(bytes, bytes + readable);
  return cpu;
}
