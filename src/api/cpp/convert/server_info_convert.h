// The custom server information an app hands to the experimental call
// "setCustomServerInfo" as JSON, turned into the engine's record. A pure
// function; any thread.
#ifndef NEROVA_API_CPP_CONVERT_SERVER_INFO_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_SERVER_INFO_CONVERT_H_

#include <string>

#include "core/model/server/server_info_setting.h"

// Server type 255 (custom); "longconnectionAddressList" and
// "shortconnectionAddressList" (arrays of {"ip", "port", "isIPv6", "isQuic"};
// the short list never reads "isQuic") and "serverPublicKey". Nothing is
// validated: text that is not JSON gives empty lists and no key, and an
// element that is not an object gives an empty address.
im::ServerInfoSetting ConvertToIMServerInfoSetting(const std::string& json);

#endif  // NEROVA_API_CPP_CONVERT_SERVER_INFO_CONVERT_H_
