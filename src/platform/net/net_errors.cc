/*
 * Turns error numbers into names and system failures into net errors. The names come from
 * expanding the error list inside a switch, so a new list entry gets its name without an edit
 * here. Error codes of Asio or the standard library are sorted by category first; those that carry
 * errno values go on to the errno switch, which the connect mapping also falls back on.
 */
#include "platform/net/net_errors.h"

#include <cerrno>

#include <asio/error.hpp>

namespace net {

std::string ErrorToShortString(int error) {
  if (error == OK) return "OK";
  const char* name = "<unknown>";
  switch (error) {
// Two list entries with the same value would not compile, as their case labels would collide.
#define NET_ERROR(label, value) \
  case ERR_##label:             \
    name = #label;              \
    break;
#include "platform/net/net_error_list.h"
#undef NET_ERROR
  }
  return std::string("ERR_") + name;
}

std::string ErrorToString(int error) { return "net::" + ErrorToShortString(error); }

Error MapSystemError(int os_error) {
  switch (os_error) {
    case 0:
      return OK;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names share one value, a second label would be a duplicate case, so it exists
    // only where they differ.
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
      return ERR_IO_PENDING;
    case EACCES:
    case EPERM:
      return ERR_ACCESS_DENIED;
    case ENETDOWN:
      return ERR_INTERNET_DISCONNECTED;
    case ETIMEDOUT:
      return ERR_TIMED_OUT;
    case ECONNRESET:
    case ENETRESET:
    case EPIPE:
      return ERR_CONNECTION_RESET;
    case ECONNABORTED:
      return ERR_CONNECTION_ABORTED;
    case ECONNREFUSED:
      return ERR_CONNECTION_REFUSED;
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case EAFNOSUPPORT:
    case EADDRNOTAVAIL:
      return ERR_ADDRESS_UNREACHABLE;
    case EADDRINUSE:
      return ERR_ADDRESS_IN_USE;
    case EINVAL:
    case EDESTADDRREQ:
      return ERR_INVALID_ARGUMENT;
    case EMSGSIZE:
      return ERR_MSG_TOO_BIG;
    case ENOTCONN:
      return ERR_SOCKET_NOT_CONNECTED;
    case EISCONN:
      return ERR_SOCKET_IS_CONNECTED;
    case ENOBUFS:
      return ERR_NO_BUFFER_SPACE;
    case EBADF:
    case ENOTSOCK:
      return ERR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE:
      return ERR_INSUFFICIENT_RESOURCES;
    case ENOMEM:
      return ERR_OUT_OF_MEMORY;
    case ENOSPC:
      return ERR_FILE_NO_SPACE;
    case ENOENT:
      return ERR_FILE_NOT_FOUND;
    case EEXIST:
      return ERR_FILE_EXISTS;
    case ENAMETOOLONG:
      return ERR_FILE_PATH_TOO_LONG;
    case EFBIG:
      return ERR_FILE_TOO_BIG;
    case ECANCELED:
      return ERR_ABORTED;
    case ENOSYS:
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
    case ENOPROTOOPT:
    case EPROTONOSUPPORT:
      return ERR_NOT_IMPLEMENTED;
    default:
      return ERR_FAILED;
  }
}

Error MapConnectError(int os_error) {
  switch (os_error) {
    case EACCES:
    case EPERM:
      return ERR_NETWORK_ACCESS_DENIED;
    case ETIMEDOUT:
      return ERR_CONNECTION_TIMED_OUT;
    default: {
      Error error = MapSystemError(os_error);
      // Only the catch-all is replaced: ECONNREFUSED stays ERR_CONNECTION_REFUSED, while EIO,
      // which has no case, goes from ERR_FAILED to ERR_CONNECTION_FAILED.
      return error == ERR_FAILED ? ERR_CONNECTION_FAILED : error;
    }
  }
}

Error MapSystemError(const std::error_code& error) {
  if (!error) return OK;
  // The same number can mean different things in different categories, so the category must be
  // known before the value is read.
  const std::error_category& category = error.category();
  // Asio reports errno values under a system category of its own.
  if (category == std::system_category() || category == std::generic_category() ||
      category == asio::system_category()) {
    return MapSystemError(error.value());
  }
  if (category == asio::error::get_misc_category()) {
    switch (error.value()) {
      case asio::error::eof:
        return ERR_CONNECTION_CLOSED;
      case asio::error::already_open:
        return ERR_SOCKET_IS_CONNECTED;
      default:
        return ERR_FAILED;
    }
  }
  // The value is not looked at here: each lookup failure gives the same net error.
  if (category == asio::error::get_netdb_category() || category == asio::error::get_addrinfo_category()) {
    return ERR_NAME_NOT_RESOLVED;
  }
  return ERR_FAILED;
}

}  // namespace net
