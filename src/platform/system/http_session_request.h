// HttpSessionRequest and HttpSessionProxy: everything the platform HTTP
// session needs to run one request, in plain types, so the layer above can
// describe a request without knowing libcurl. A value built on the caller's
// thread and handed over whole to the session.
#ifndef NEROVA_PLATFORM_SYSTEM_HTTP_SESSION_REQUEST_H_
#define NEROVA_PLATFORM_SYSTEM_HTTP_SESSION_REQUEST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpSessionProxy {
  enum class Kind { kNone, kHttp, kSocks5 };
  Kind kind = Kind::kNone;
  std::string host;
  uint16_t port = 0;
  // Sent to the proxy only (never to the origin server); empty for none.
  std::string user;
  std::string password;
};

struct HttpSessionRequest {
  // "GET", "POST", "PUT", ...
  std::string method = "GET";
  std::string url;
  // In the order given; a line break in a name or value refuses the request.
  std::vector<std::pair<std::string, std::string>> headers;
  // The request body in memory (may be null or empty).
  std::shared_ptr<const std::string> body;
  // When set, the request body is this file, read as it is sent.
  std::string upload_path;
  // When set, the answer body goes to a private temporary file beside this
  // path, which replaces the path only when the answer is a 2xx status;
  // otherwise the temporary file is removed and the path left as it was.
  std::string download_path;
  // 0: no limit. In-memory requests: the whole request must finish within
  // it. File transfers: the connection must be made within it, and no
  // transfer second may pass without a byte moving for that long.
  uint32_t timeout_ms = 0;
  // The URL's host is an IP literal and this is the real host name: the
  // session connects to the IP but sends the name (Host header, TLS server
  // name) and verifies the certificate against the name.
  std::string connect_to_name;
  HttpSessionProxy proxy;
  // Connections to an address of this machine or of the local link
  // (net::IsLocalHostOrLinkLocal) are refused before they are opened, as if
  // the peer refused them: for requests whose target a server chose. The
  // check is on the address connected to, after name resolution; through a
  // proxy, that address is the proxy's, and the check is left out.
  bool refuse_local_peers = false;
  bool collect_statistics = false;
  // Largest in-memory answer body accepted (0: no limit).
  std::size_t max_answer_bytes = 0;
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_HTTP_SESSION_REQUEST_H_
