/*
 * Renders a Location as one line of text.
 */
#include "platform/base/location.h"

namespace base {

std::string Location::ToString() const {
  std::string out = function_name();
  // Tests the member, because file_name() never returns null.
  if (file_name_ != nullptr) {
    out += '@';
    out += file_name_;
    out += ':';
    out += std::to_string(line_number_);
  }
  return out;
}

}  // namespace base
