// The HTTP client's own result codes: what its completion receives when no
// HTTP answer arrived. They are negative, so a caller can never mistake one
// for an HTTP status (which is always 100 to 599).
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_ERROR_CODE_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_ERROR_CODE_H_

#include <cstdint>

enum HttpErrorCode : int32_t {
  // A request of this client is still running ("current http client is
  // running").
  kHttpErrorClientRunning = -1001,
  // The URL is not an absolute http/https URL ("http request url invalid").
  kHttpErrorInvalidUrl = -1002,
  // The time-out passed before the answer was complete.
  kHttpErrorTimeout = -1003,
  // The host name did not resolve.
  kHttpErrorResolveFailed = -1004,
  // No connection could be made.
  kHttpErrorConnectFailed = -1005,
  // The TLS handshake failed, or the server's certificate did not verify.
  kHttpErrorTlsFailed = -1006,
  // The answer body was larger than the client accepts.
  kHttpErrorAnswerTooLarge = -1007,
  // Any other failure of the transfer (reset, malformed answer...).
  kHttpErrorTransferFailed = -1008,
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_ERROR_CODE_H_
