// Helpers shared by the log tests: reading a log file back through the block
// reader, and splitting text into lines.
#ifndef NEROVA_TESTS_FOUNDATION_LOG_TEST_UTIL_H_
#define NEROVA_TESTS_FOUNDATION_LOG_TEST_UTIL_H_

#include <string>
#include <vector>

#include "core/foundation/log/log_block_reader.h"
#include "platform/base/file_util.h"

namespace logtest {

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Every block of |path|, decoded.
inline std::vector<LogBlock> ReadBlocks(const std::string& path) {
  std::string data;
  base::ReadFileToString(path, &data);
  LogBlockReader reader(data);
  std::vector<LogBlock> blocks;
  LogBlock block;
  while (reader.Next(&block)) blocks.push_back(block);
  return blocks;
}

inline std::string ReadText(const std::string& path) {
  std::string data;
  base::ReadFileToString(path, &data);
  return LogBlockReader::DecodeAll(data);
}

}  // namespace logtest

#endif  // NEROVA_TESTS_FOUNDATION_LOG_TEST_UTIL_H_
