// libFuzzer target: the reader of the signed manifest payload and its app entry answers every input with a
// result or its own failure; never a crash, a hang or another exception.
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UpdateFuzz::payload(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
