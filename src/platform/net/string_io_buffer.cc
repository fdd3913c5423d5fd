/*
 * Moves the string into the member first and only then exposes its bytes, since a move can
 * relocate short strings.
 */
#include "platform/net/string_io_buffer.h"

#include <climits>
#include <utility>

namespace net {

StringIOBuffer::StringIOBuffer(std::string s) : string_data_(std::move(s)) {
  int size = string_data_.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX
                                                                       : static_cast<int>(string_data_.size());
  SetWindow(string_data_.data(), size);
}

}  // namespace net
