// nerova-logcat FILE...: decodes the daily log files (compressed and plain
// blocks, blocks recovered after a crash) and prints their lines to standard
// output, file after file. Damaged or truncated parts are reported on
// standard error and skipped up to the next valid block; what their intact
// chunks hold is still printed.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/foundation/log/log_block_reader.h"
#include "platform/base/file_util.h"

namespace {

constexpr std::size_t kMaxFileSize = std::size_t{2} << 30;

void PrintUsage() {
  std::fprintf(stderr,
               "usage: nerova-logcat [-b] FILE...\n"
               "  prints the lines of nerova log files (*.vrail)\n"
               "  -b  also print a header line before each block\n");
}

// Returns false when the file could not be read.
bool Cat(const char* path, bool block_headers) {
  std::string data;
  if (!base::ReadFileToString(path, &data, kMaxFileSize)) {
    std::fprintf(stderr, "nerova-logcat: %s: cannot read the file\n", path);
    return false;
  }
  LogBlockReader reader(data);
  LogBlock block;
  while (reader.Next(&block)) {
    if (block.damaged) {
      std::fprintf(stderr, "nerova-logcat: %s: damaged block at offset %zu; printing what decodes\n",
                   path, block.offset);
    }
    if (block_headers) {
      std::printf("----- block %s seq:%u hours:%02u-%02u offset:%zu%s -----\n",
                  block.kind == LogBlock::Kind::kCompressed ? "compressed" : "plain",
                  static_cast<unsigned>(block.sequence), static_cast<unsigned>(block.begin_hour),
                  static_cast<unsigned>(block.end_hour), block.offset, block.damaged ? " damaged" : "");
    }
    std::fwrite(block.text.data(), 1, block.text.size(), stdout);
    // Notes without a final newline must not run into the next line.
    if (!block.text.empty() && block.text.back() != '\n') std::fputc('\n', stdout);
  }
  if (reader.skipped_bytes() > 0) {
    std::fprintf(stderr, "nerova-logcat: %s: skipped %zu bytes that belong to no block\n", path,
                 reader.skipped_bytes());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool block_headers = false;
  int first = 1;
  for (; first < argc && argv[first][0] == '-' && argv[first][1] != '\0'; ++first) {
    if (std::strcmp(argv[first], "-b") == 0) {
      block_headers = true;
    } else if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    } else {
      PrintUsage();
      return 2;
    }
  }
  if (first >= argc) {
    PrintUsage();
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    if (!Cat(argv[i], block_headers)) status = 1;
  }
  std::fflush(stdout);
  return status;
}
