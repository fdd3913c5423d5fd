// The one-line text of a server address list, used by the text form of
// im::ServerInfoSetting and by the address-list log lines: "tcp:" and the
// TCP addresses joined by ",", then " & ", then "quic:" and the QUIC
// addresses; a side without addresses is left out with its " & ".
// Stateless; safe on any thread.
#ifndef NEROVA_CORE_MODEL_SERVER_SERVER_ADDRESS_LIST_TEXT_H_
#define NEROVA_CORE_MODEL_SERVER_SERVER_ADDRESS_LIST_TEXT_H_

#include <string>
#include <vector>

#include "core/model/server/server_address.h"

namespace CommonUtil {

std::string ServerAddressListToString(const std::vector<im::ServerAddress>& addresses);

}  // namespace CommonUtil

#endif  // NEROVA_CORE_MODEL_SERVER_SERVER_ADDRESS_LIST_TEXT_H_
