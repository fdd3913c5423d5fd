/*
 * Fixes the numbers and names of the network error codes and the way system and Asio errors are
 * turned into them. Two tables drive the checks: one pairs a code with its number and text, the
 * other pairs an errno value with the codes expected in general and during a connect. Asio errors
 * from other categories are checked one by one at the end, since errno cannot express them.
 */
#include "platform/net/net_errors.h"

#include <cerrno>

#include <asio/error.hpp>
#include <gtest/gtest.h>

namespace net {
namespace {

TEST(NetErrorsTest, NamesAndValues) {
  // |error| is the constant under test and |value| the number written out by hand, so renumbering
  // a constant fails here even though code using its name would still build.
  struct Case {
    int error;
    int value;
    const char* name;
  };
  // The numbers are compared as plain integers by callers and reports.
  const Case kCases[] = {
      {OK, 0, "OK"},
      {ERR_IO_PENDING, -1, "ERR_IO_PENDING"},
      {ERR_FAILED, -2, "ERR_FAILED"},
      {ERR_ABORTED, -3, "ERR_ABORTED"},
      {ERR_INVALID_ARGUMENT, -4, "ERR_INVALID_ARGUMENT"},
      {ERR_TIMED_OUT, -7, "ERR_TIMED_OUT"},
      {ERR_UNEXPECTED, -9, "ERR_UNEXPECTED"},
      {ERR_ACCESS_DENIED, -10, "ERR_ACCESS_DENIED"},
      {ERR_NOT_IMPLEMENTED, -11, "ERR_NOT_IMPLEMENTED"},
      {ERR_INSUFFICIENT_RESOURCES, -12, "ERR_INSUFFICIENT_RESOURCES"},
      {ERR_OUT_OF_MEMORY, -13, "ERR_OUT_OF_MEMORY"},
      {ERR_SOCKET_NOT_CONNECTED, -15, "ERR_SOCKET_NOT_CONNECTED"},
      {ERR_NETWORK_CHANGED, -21, "ERR_NETWORK_CHANGED"},
      {ERR_CONNECTION_CLOSED, -100, "ERR_CONNECTION_CLOSED"},
      {ERR_CONNECTION_RESET, -101, "ERR_CONNECTION_RESET"},
      {ERR_CONNECTION_REFUSED, -102, "ERR_CONNECTION_REFUSED"},
      {ERR_CONNECTION_ABORTED, -103, "ERR_CONNECTION_ABORTED"},
      {ERR_CONNECTION_FAILED, -104, "ERR_CONNECTION_FAILED"},
      {ERR_NAME_NOT_RESOLVED, -105, "ERR_NAME_NOT_RESOLVED"},
      {ERR_INTERNET_DISCONNECTED, -106, "ERR_INTERNET_DISCONNECTED"},
      {ERR_SSL_PROTOCOL_ERROR, -107, "ERR_SSL_PROTOCOL_ERROR"},
      {ERR_ADDRESS_INVALID, -108, "ERR_ADDRESS_INVALID"},
      {ERR_ADDRESS_UNREACHABLE, -109, "ERR_ADDRESS_UNREACHABLE"},
      {ERR_TUNNEL_CONNECTION_FAILED, -111, "ERR_TUNNEL_CONNECTION_FAILED"},
      {ERR_CONNECTION_TIMED_OUT, -118, "ERR_CONNECTION_TIMED_OUT"},
      {ERR_SOCKS_CONNECTION_FAILED, -120, "ERR_SOCKS_CONNECTION_FAILED"},
      {ERR_PROXY_AUTH_REQUESTED, -127, "ERR_PROXY_AUTH_REQUESTED"},
      {ERR_PROXY_CONNECTION_FAILED, -130, "ERR_PROXY_CONNECTION_FAILED"},
      {ERR_NETWORK_ACCESS_DENIED, -138, "ERR_NETWORK_ACCESS_DENIED"},
      {ERR_MSG_TOO_BIG, -142, "ERR_MSG_TOO_BIG"},
      {ERR_ADDRESS_IN_USE, -147, "ERR_ADDRESS_IN_USE"},
      {ERR_NO_BUFFER_SPACE, -176, "ERR_NO_BUFFER_SPACE"},
      {ERR_EMPTY_RESPONSE, -324, "ERR_EMPTY_RESPONSE"},
      {ERR_MALFORMED_IDENTITY, -329, "ERR_MALFORMED_IDENTITY"},
      {ERR_QUIC_PROTOCOL_ERROR, -356, "ERR_QUIC_PROTOCOL_ERROR"},
      {ERR_QUIC_HANDSHAKE_FAILED, -358, "ERR_QUIC_HANDSHAKE_FAILED"},
      {1, 1, "ERR_<unknown>"},
      {-99999, -99999, "ERR_<unknown>"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The last two rows, 1 and -99999, match no named code. They must give the fallback text
    // whether the number is positive or negative.
    EXPECT_EQ(c.error, c.value);
    EXPECT_EQ(ErrorToShortString(c.error), c.name);
    // The prefix is added to the fallback too, which gives "net::ERR_<unknown>".
    EXPECT_EQ(ErrorToString(c.error), std::string("net::") + c.name);
  }
}

TEST(NetErrorsTest, MapsSystemErrors) {
  // Two expected codes are needed because some errno values mean something more exact during a
  // connect. ETIMEDOUT is ERR_TIMED_OUT in general but ERR_CONNECTION_TIMED_OUT there, and EACCES
  // becomes ERR_NETWORK_ACCESS_DENIED.
  struct Case {
    int os_error;
    Error error;
    Error connect_error;
  };
  // EAGAIN and EINPROGRESS map to ERR_IO_PENDING, so "not finished yet" is not taken for a
  // failure. EXDEV has nothing to do with sockets and covers the fallback: ERR_FAILED, or
  // ERR_CONNECTION_FAILED for a connect.
  const Case kCases[] = {
      {0, OK, OK},
      {EAGAIN, ERR_IO_PENDING, ERR_IO_PENDING},
      {EINPROGRESS, ERR_IO_PENDING, ERR_IO_PENDING},
      {ECONNREFUSED, ERR_CONNECTION_REFUSED, ERR_CONNECTION_REFUSED},
      {ECONNRESET, ERR_CONNECTION_RESET, ERR_CONNECTION_RESET},
      {EPIPE, ERR_CONNECTION_RESET, ERR_CONNECTION_RESET},
      {ECONNABORTED, ERR_CONNECTION_ABORTED, ERR_CONNECTION_ABORTED},
      {ETIMEDOUT, ERR_TIMED_OUT, ERR_CONNECTION_TIMED_OUT},
      {EACCES, ERR_ACCESS_DENIED, ERR_NETWORK_ACCESS_DENIED},
      {ENETUNREACH, ERR_ADDRESS_UNREACHABLE, ERR_ADDRESS_UNREACHABLE},
      {EHOSTUNREACH, ERR_ADDRESS_UNREACHABLE, ERR_ADDRESS_UNREACHABLE},
      {ENETDOWN, ERR_INTERNET_DISCONNECTED, ERR_INTERNET_DISCONNECTED},
      {EADDRINUSE, ERR_ADDRESS_IN_USE, ERR_ADDRESS_IN_USE},
      {EMSGSIZE, ERR_MSG_TOO_BIG, ERR_MSG_TOO_BIG},
      {ENOTCONN, ERR_SOCKET_NOT_CONNECTED, ERR_SOCKET_NOT_CONNECTED},
      {ENOBUFS, ERR_NO_BUFFER_SPACE, ERR_NO_BUFFER_SPACE},
      {EMFILE, ERR_INSUFFICIENT_RESOURCES, ERR_INSUFFICIENT_RESOURCES},
      {EINVAL, ERR_INVALID_ARGUMENT, ERR_INVALID_ARGUMENT},
      {ECANCELED, ERR_ABORTED, ERR_ABORTED},
      {EXDEV, ERR_FAILED, ERR_CONNECTION_FAILED},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.os_error);
    EXPECT_EQ(MapSystemError(c.os_error), c.error);
    EXPECT_EQ(MapConnectError(c.os_error), c.connect_error);
    // The same number wrapped in the system category must agree with the plain errno overload.
    EXPECT_EQ(MapSystemError(std::error_code(c.os_error, std::system_category())), c.error);
  }
  EXPECT_EQ(MapSystemError(std::error_code()), OK);
  // Asio keeps eof and host_not_found in categories of its own, where the numbers are not errno
  // values. The mapping therefore has to look at the category as well as the number.
  EXPECT_EQ(MapSystemError(asio::error::make_error_code(asio::error::eof)), ERR_CONNECTION_CLOSED);
  EXPECT_EQ(MapSystemError(asio::error::make_error_code(asio::error::host_not_found)), ERR_NAME_NOT_RESOLVED);
  // On POSIX systems this is ECANCELED in the system category, so it agrees with the table above;
  // connection_refused is likewise ECONNREFUSED.
  EXPECT_EQ(MapSystemError(asio::error::make_error_code(asio::error::operation_aborted)), ERR_ABORTED);
  EXPECT_EQ(MapSystemError(asio::error::make_error_code(asio::error::connection_refused)),
            ERR_CONNECTION_REFUSED);
}

}  // namespace
}  // namespace net
