/*
 * Keeps header names unique regardless of letter case while storing them as first spelled. Adding,
 * removing and reading by name all go through Find, so they agree on which entry a name means.
 */
#include "core/network/http/http_headers.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>

namespace im::common {

namespace {

bool HasLineBreak(const std::string& text) {
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

HttpHeaders::Map::const_iterator HttpHeaders::Find(const std::string& name) const {
  // Scans because the map orders names case-sensitively: its own lookup of "host" would miss
  // "Host".
  for (auto it = headers_.begin(); it != headers_.end(); ++it) {
    if (strcasecmp(it->first.c_str(), name.c_str()) == 0) return it;
  }
  return headers_.end();
}

bool HttpHeaders::AddHeader(const std::string& name, const std::string& value) {
  if (name.empty() || value.empty() || HasLineBreak(name) || HasLineBreak(value) ||
      name.find(':') != std::string::npos) {
    return false;
  }
  if (Find(name) != headers_.end()) return false;
  headers_.emplace(name, value);
  return true;
}

void HttpHeaders::RemoveHeader(const std::string& name) {
  auto it = Find(name);
  if (it != headers_.end()) headers_.erase(it);
}

std::string HttpHeaders::GetHeader(const std::string& name) const {
  auto it = Find(name);
  return it != headers_.end() ? it->second : std::string();
}

bool HttpHeaders::HasHeader(const std::string& name) const { return Find(name) != headers_.end(); }

uint64_t HttpHeaders::GetHeaderUint64(const std::string& name) const {
  std::string value = GetHeader(name);
  // strtoull alone would wrap "-1" to a huge number and read "12a" as 12; both give 0 here.
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return 0;
  // A successful strtoull leaves errno alone, so an old ERANGE would be misread.
  errno = 0;
  unsigned long long number = std::strtoull(value.c_str(), nullptr, 10);
  if (errno == ERANGE) return 0;
  return static_cast<uint64_t>(number);
}

}  // namespace im::common
