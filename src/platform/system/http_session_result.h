// HttpSessionResult and HttpSessionStatistics: how one request of the
// platform HTTP session ended. A value posted once to the thread that
// started the request.
#ifndef NEROVA_PLATFORM_SYSTEM_HTTP_SESSION_RESULT_H_
#define NEROVA_PLATFORM_SYSTEM_HTTP_SESSION_RESULT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpSessionStatistics {
  bool dns_success = false;
  uint32_t dns_ms = 0;
  bool connect_success = false;
  uint32_t connect_ms = 0;
  // From the request being sent to the last byte of the answer.
  uint32_t request_response_ms = 0;
  // From the request being sent to the first byte of the answer.
  uint32_t first_byte_ms = 0;
  std::string remote_address;
  uint16_t remote_port = 0;
  int32_t http_status = 0;
};

struct HttpSessionResult {
  enum class Error {
    kNone,           // an HTTP answer arrived; see status
    kTimeout,        // the time-out passed first
    kResolveFailed,  // the host or the proxy did not resolve
    kConnectFailed,  // no connection to the server or the proxy
    kTlsFailed,      // handshake failed or the certificate did not verify
    kAnswerTooLarge, // the in-memory answer went past the request's limit
    kLocalFile,      // the upload file could not be read, or the download
                     // file could not be written or moved into place
    kInvalidRequest, // the request could not be set up (bad header, URL)
    kTransferFailed, // any other failure (reset, malformed answer...)
  };
  Error error = Error::kNone;
  // The HTTP status when error is kNone.
  int32_t status = 0;
  // Why it failed, "" on an answer.
  std::string error_message;
  std::vector<std::pair<std::string, std::string>> headers;
  // In-memory answers only; empty for downloads into a file.
  std::string body;
  // Filled only when statistics were asked for.
  HttpSessionStatistics statistics;
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_HTTP_SESSION_RESULT_H_
