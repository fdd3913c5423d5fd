// HTTP DNS answer bodies of arbitrary text: the first 8 bytes are the key,
// the next two the port, the rest the body. Every address that comes out must
// be an IP literal with the port asked for (or 8080 / 80 for port 0).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/foundation/util/common_util.h"
#include "core/network/address/http_dns_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10 || size > 4096) return 0;
  const std::string key(reinterpret_cast<const char*>(data), 8);
  const uint16_t port = static_cast<uint16_t>(data[8] << 8 | data[9]);
  const std::string body(reinterpret_cast<const char*>(data + 10), size - 10);
  const auto list = HttpDnsCodec::DecodeAnswer(200, body, key, port);
  if (list.size() > body.size()) std::abort();
  for (const auto& address : list) {
    if (!CommonUtil::ParseIPAddress(address.ip).IsValid()) std::abort();
    if (port != 0 ? address.port != port : (address.port != 8080 && address.port != 80)) std::abort();
  }
  // A hex body also goes through the deciphering alone.
  HttpDnsCodec::DecipherAnswer(CommonUtil::HexEncode(data + 10, size - 10), key);
  return 0;
}
