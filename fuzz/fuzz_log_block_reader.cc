// Feeds arbitrary bytes to the log block reader (as a log file) and to the
// block buffer's recovery (as a cache file left by a crash). Neither may
// crash, hang or grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/foundation/log/growable_buffer.h"
#include "core/foundation/log/log_block_reader.h"
#include "core/foundation/log/log_buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  LogBlockReader reader(input);
  LogBlock block;
  std::size_t total = 0;
  while (reader.Next(&block)) {
    total += block.text.size();
    if (block.text.size() > LogBlockReader::kMaxBlockText) __builtin_trap();
  }
  (void)total;

  // The same bytes as a cache area left by a crash: taking it up, flushing
  // it and reading the result back must all stay within bounds.
  std::vector<uint8_t> area(4096, 0);
  std::memcpy(area.data(), data, std::min(size, area.size()));
  LogBuffer buffer(area.data(), area.size(), true);
  GrowableBuffer out;
  buffer.Flush(&out);
  buffer.Write("after recovery\n", 15);
  buffer.Flush(&out);
  LogBlockReader again(std::string_view(reinterpret_cast<const char*>(out.data()), out.length()));
  while (again.Next(&block)) {
  }
  return 0;
}
