// libFuzzer target: the update manifest's envelope reader answers every input with a result or its own
// failure; never a crash, a hang or another exception.
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UpdateFuzz::envelope(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
