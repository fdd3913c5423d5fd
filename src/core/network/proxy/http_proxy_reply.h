// HttpProxyReply: reads the answer of an HTTP proxy to a CONNECT request.
// The tunnel stands only when the status line says "HTTP/1.x 200"; a "200"
// anywhere else in the answer (a reason phrase, a header) does not count.
// The answer ends at the first blank line; whatever follows it already
// belongs to the tunnel. Pure function of the bytes received so far: no
// state, any thread. Used by HttpProxySocket.
#ifndef NEROVA_CORE_NETWORK_PROXY_HTTP_PROXY_REPLY_H_
#define NEROVA_CORE_NETWORK_PROXY_HTTP_PROXY_REPLY_H_

#include <cstddef>
#include <string_view>

class HttpProxyReply {
 public:
  // An answer whose head is longer than this is refused: real proxies
  // answer CONNECT in a few hundred bytes.
  static constexpr size_t kMaxHeadBytes = 16 * 1024;

  enum class Outcome {
    kNeedMore,     // no blank line yet, and within the bound
    kEstablished,  // status 200; head_length bytes belong to the answer
    kRefused,      // any other status line, or none that reads as HTTP/1.x
    kTooLarge,     // kMaxHeadBytes received without a blank line
  };

  struct Result {
    Outcome outcome = Outcome::kNeedMore;
    // Bytes of the answer up to and including the blank line (kEstablished
    // and kRefused).
    size_t head_length = 0;
  };

  static Result Parse(std::string_view received);

  // The status line of |received| (up to the first CR or LF), at most
  // |max_bytes| long: what a log line shows of a refusal.
  static std::string_view StatusLine(std::string_view received, size_t max_bytes);
};

#endif  // NEROVA_CORE_NETWORK_PROXY_HTTP_PROXY_REPLY_H_
