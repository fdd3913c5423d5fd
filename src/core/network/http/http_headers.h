// im::common::HttpHeaders: the header lines of one HTTP request or answer,
// name to value. A plain value type owned by whoever holds it (the HTTP
// client keeps a copy for its next request and hands the answer's headers to
// the completion; a pushed quality task carries the headers of its probes,
// which is why the type lives with the transport); not thread-safe, copy it
// to move it between threads.
#ifndef NEROVA_CORE_NETWORK_HTTP_HTTP_HEADERS_H_
#define NEROVA_CORE_NETWORK_HTTP_HTTP_HEADERS_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace im::common {

class HttpHeaders {
 public:
  using Map = std::map<std::string, std::string>;

  HttpHeaders() = default;
  HttpHeaders(const HttpHeaders&) = default;
  HttpHeaders(HttpHeaders&&) noexcept = default;
  HttpHeaders& operator=(const HttpHeaders&) = default;
  HttpHeaders& operator=(HttpHeaders&&) noexcept = default;
  virtual ~HttpHeaders() = default;

  // Adds the pair unless an entry of that name (any letter case) exists:
  // an existing value is never replaced. False, with nothing added, when the
  // name or the value is empty, or when either holds a line break or NUL
  // (they would end the header line and let a caller's value start a new
  // one).
  bool AddHeader(const std::string& name, const std::string& value);
  // AddHeader of "Host", "Content-Length" (decimal) and "Connection"
  // ("keep-alive" or "close").
  bool SetHost(const std::string& host) { return AddHeader("Host", host); }
  bool SetContentLength(uint64_t length) { return AddHeader("Content-Length", std::to_string(length)); }
  bool SetKeepAlive(bool keep_alive) { return AddHeader("Connection", keep_alive ? "keep-alive" : "close"); }
  // Removes the entry whose name equals |name| ignoring letter case.
  void RemoveHeader(const std::string& name);
  // The value of the entry whose name equals |name| ignoring letter case,
  // or "" when there is none.
  std::string GetHeader(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  // The value read as a decimal unsigned number; 0 when absent, not a
  // number, or out of range.
  uint64_t GetHeaderUint64(const std::string& name) const;

  const Map& GetHeaders() const { return headers_; }
  const Map& GetAll() const { return headers_; }
  std::size_t size() const { return headers_.size(); }
  bool empty() const { return headers_.empty(); }
  void Clear() { headers_.clear(); }

 private:
  Map::const_iterator Find(const std::string& name) const;

  Map headers_;
};

}  // namespace im::common

#endif  // NEROVA_CORE_NETWORK_HTTP_HTTP_HEADERS_H_
