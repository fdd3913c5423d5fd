// The net error numbers (OK, or a negative ERR_ value), their names, and the
// mapping from system errors (errno, std::error_code of Asio) to them. Every
// socket call of this layer answers with one of these numbers. Free functions
// without state; safe on any thread.
#ifndef NEROVA_PLATFORM_NET_NET_ERRORS_H_
#define NEROVA_PLATFORM_NET_NET_ERRORS_H_

#include <string>
#include <system_error>

namespace net {

enum Error {
  OK = 0,
#define NET_ERROR(label, value) ERR_##label = value,
#include "platform/net/net_error_list.h"
#undef NET_ERROR
};

// "OK" for 0, "ERR_" and the error's name for a listed error ("ERR_TIMED_OUT"
// for -7), "ERR_<unknown>" for any other number.
std::string ErrorToShortString(int error);
// The short text with "net::" in front: "net::ERR_CONNECTION_REFUSED".
std::string ErrorToString(int error);

// An errno value to a net error: 0 is OK, EAGAIN and EINPROGRESS are
// ERR_IO_PENDING, unknown values ERR_FAILED.
Error MapSystemError(int os_error);
// As MapSystemError for the errno of a failed connect(): a time-out becomes
// ERR_CONNECTION_TIMED_OUT, a denial ERR_NETWORK_ACCESS_DENIED, and an
// otherwise unknown failure ERR_CONNECTION_FAILED.
Error MapConnectError(int os_error);
// An error code from Asio or the standard library: system and generic codes
// as MapSystemError; Asio's end-of-file is ERR_CONNECTION_CLOSED, its name
// lookup failures ERR_NAME_NOT_RESOLVED; an empty code is OK.
Error MapSystemError(const std::error_code& error);

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_NET_ERRORS_H_
