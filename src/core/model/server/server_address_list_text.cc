/*
 * Splits addresses into a TCP and a QUIC text in one pass, keeping list order within each, then
 * joins the sides that are present.
 */
#include "core/model/server/server_address_list_text.h"

namespace CommonUtil {

std::string ServerAddressListToString(const std::vector<im::ServerAddress>& addresses) {
  std::string tcp;
  std::string quic;
  for (const im::ServerAddress& address : addresses) {
    std::string& side = address.channel_type ? quic : tcp;
    // A side is empty only before its first address, so the prefix appears once.
    side += side.empty() ? (address.channel_type ? "quic:" : "tcp:") : ",";
    side += address.ToString();
  }
  if (!tcp.empty() && !quic.empty()) return tcp + " & " + quic;
  return tcp.empty() ? quic : tcp;
}

}  // namespace CommonUtil
