// libFuzzer target: links laid out as an unpacker would leave them, then the archive guard's walk over
// them; never a link let through that the system resolves to a place outside the folder.
#include <cstddef>
#include <cstdint>

#include "fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  UpdateFuzz::links(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  return 0;
}
