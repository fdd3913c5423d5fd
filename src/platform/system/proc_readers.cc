/*
 * Gets load figures from /proc in pairs of functions: a reader fetches the text and a parser turns
 * it into numbers without touching a file. The parsers share NextToken, which walks a line field
 * by field, and ToUint64, which takes a field whole or not at all. An unreadable file or a
 * required number that does not parse gives nullopt, not a zero that would pass for a measurement.
 */
#include "platform/system/proc_readers.h"

#include <unistd.h>

#include <charconv>
#include <string>
#include <vector>

#include "platform/base/file_util.h"

namespace platform {
namespace {

// /proc files are small; the cap keeps a surprise from costing memory.
constexpr std::size_t kMaxProcFileSize = 1024 * 1024;

std::optional<std::string> ReadProcFile(const char* path) {
  std::string text;
  if (!base::ReadFileToString(path, &text, kMaxProcFileSize)) return std::nullopt;
  return text;
}

// Cuts the next field off the front of |rest|. Only blanks and tabs are skipped before it, so at a
// line end the token is empty and the newline stays: repeated calls do not run on into the next
// line.
std::string_view NextToken(std::string_view& rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  std::size_t end = rest.find_first_of(" \t\n");
  std::string_view token = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return token;
}

// Digits only: a sign, a trailing unit, an empty text or a value past 64 bits gives nullopt.
std::optional<uint64_t> ToUint64(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> ParseVmRssMB(std::string_view proc_status) {
  constexpr std::string_view kKey = "VmRSS:";
  std::size_t pos = proc_status.find(kKey);
  // The match must open a line, so a longer key ending in the same letters is not taken for it.
  if (pos == std::string_view::npos || (pos != 0 && proc_status[pos - 1] != '\n')) return std::nullopt;
  std::string_view rest = proc_status.substr(pos + kKey.size());
  std::optional<uint64_t> kilobytes = ToUint64(NextToken(rest));
  if (!kilobytes) return std::nullopt;
  // The kernel's kB are units of 1024 bytes: 204800 kB gives 200.0.
  return static_cast<double>(*kilobytes) / 1024.0;
}

std::optional<double> ReadProcessMemoryMB() {
  std::optional<std::string> text = ReadProcFile("/proc/self/status");
  if (!text) return std::nullopt;
  return ParseVmRssMB(*text);
}

std::optional<ProcessCpuTimes> ParseProcessCpuTimes(std::string_view proc_self_stat,
                                                     uint64_t uptime_ms,
                                                     long clock_ticks_per_second) {
  // sysconf returns -1 when it fails, and a zero would divide by zero below.
  if (clock_ticks_per_second <= 0) return std::nullopt;
  // The command name (field 2) is in parentheses and may hold blanks or
  // parentheses itself, so fields are counted from the last ")".
  std::size_t close = proc_self_stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = proc_self_stat.substr(close + 1);
  std::vector<std::string_view> fields;  // fields[0] is field 3 (state)
  // Twenty tokens after the ")" reach from field 3 to field 22, the last one needed.
  while (fields.size() < 20) {
    std::string_view token = NextToken(rest);
    if (token.empty()) break;
    fields.push_back(token);
  }
  if (fields.size() < 20) return std::nullopt;
  // Indexes are the field number less 3. Just these three are converted, because others may hold a
  // letter (the state) or a negative number, which ToUint64 rejects.
  std::optional<uint64_t> utime = ToUint64(fields[14 - 3]);
  std::optional<uint64_t> stime = ToUint64(fields[15 - 3]);
  std::optional<uint64_t> start = ToUint64(fields[22 - 3]);
  if (!utime || !stime || !start) return std::nullopt;
  const uint64_t hz = static_cast<uint64_t>(clock_ticks_per_second);
  const uint64_t start_ms = *start * 1000 / hz;
  ProcessCpuTimes times;
  // Multiplied before dividing, to keep the part below a second: at 100 ticks per second, 150 + 53
  // ticks give 2030 ms, where dividing first would give 2000.
  times.cpu_ms = (*utime + *stime) * 1000 / hz;
  // Unsigned, so a start later than the uptime would wrap to a huge value; it counts as 0 instead.
  times.elapsed_ms = uptime_ms > start_ms ? uptime_ms - start_ms : 0;
  return times;
}

std::optional<ProcessCpuTimes> ReadProcessCpuTimes() {
  std::optional<std::string> stat = ReadProcFile("/proc/self/stat");
  std::optional<std::string> uptime = ReadProcFile("/proc/uptime");
  if (!stat || !uptime) return std::nullopt;
  // "12345.67 ..." seconds with two decimals.
  std::string_view rest = *uptime;
  std::string_view seconds = NextToken(rest);
  std::size_t dot = seconds.find('.');
  std::optional<uint64_t> whole = ToUint64(seconds.substr(0, dot));
  if (!whole) return std::nullopt;
  uint64_t uptime_ms = *whole * 1000;
  if (dot != std::string_view::npos) {
    // At most three digits are taken and then scaled to milliseconds: "67" becomes 670, so
    // "12345.67" gives 12345670. If they do not parse, the whole seconds stand alone.
    std::string_view fraction = seconds.substr(dot + 1, 3);
    std::optional<uint64_t> digits = ToUint64(fraction);
    if (digits) {
      for (std::size_t i = fraction.size(); i < 3; ++i) *digits *= 10;
      uptime_ms += *digits;
    }
  }
  return ParseProcessCpuTimes(*stat, uptime_ms, sysconf(_SC_CLK_TCK));
}

std::optional<CpuTicks> ParseSystemCpuTicks(std::string_view proc_stat) {
  // "cpu  user nice system idle iowait irq softirq steal ..."
  std::string_view rest = proc_stat;
  // The whole token must match, so a per-CPU line such as "cpu0" is refused.
  if (NextToken(rest) != "cpu") return std::nullopt;
  std::optional<uint64_t> values[4];
  // Filled in the file's order, user, nice, system, idle, which differs from the order of the
  // members in CpuTicks. A short line gives empty tokens and so nullopt.
  for (auto& value : values) value = ToUint64(NextToken(rest));
  if (!values[0] || !values[1] || !values[2] || !values[3]) return std::nullopt;
  CpuTicks ticks;
  ticks.user = *values[0];
  ticks.nice = *values[1];
  ticks.system = *values[2];
  ticks.idle = *values[3];
  return ticks;
}

std::optional<CpuTicks> ReadSystemCpuTicks() {
  std::optional<std::string> text = ReadProcFile("/proc/stat");
  if (!text) return std::nullopt;
  return ParseSystemCpuTicks(*text);
}

int ReadCpuCount() {
  // sysconf gives -1 on failure; the result is at least 1, so callers can divide by it.
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

}  // namespace platform
