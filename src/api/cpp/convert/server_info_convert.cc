/*
 * Parses the JSON once and reads both address lists through one helper, which treats a missing or
 * mistyped list as empty.
 */
#include "api/cpp/convert/server_info_convert.h"

#include <vector>

#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/value.h"

namespace {

constexpr int32_t kCustomServerType = 255;

// Each array element yields exactly one address, so the list has the array's length and order even
// when an element is not an object.
std::vector<im::ServerAddress> AddressList(const imjson::Value& root, const char* member, bool read_quic) {
  std::vector<im::ServerAddress> list;
  if (!root.HasKey(member)) return list;
  const imjson::Value& array = root[member];
  if (array.GetType() != imjson::ArrayValue) return list;
  for (std::size_t i = 0; i < array.size(); ++i) {
    const imjson::Value& element = array[i];
    im::ServerAddress address;
    if (element.GetType() == imjson::ObjectValue) {
      address.ip = element["ip"].ToString();
      address.port = static_cast<uint16_t>(element["port"].ToInt());
      address.is_ipv6 = element["isIPv6"].ToBool();
      // With read_quic false the && stops before "isQuic" is looked up, so a short-connection
      // address stays non-QUIC even if its JSON says true.
      address.channel_type = read_quic && element["isQuic"].ToBool();
    }
    list.push_back(address);
  }
  return list;
}

}  // namespace

im::ServerInfoSetting ConvertToIMServerInfoSetting(const std::string& json) {
  const imjson::Value root = imjson::Deserialize(json);
  im::ServerInfoSetting setting;
  setting.server_type = kCustomServerType;
  setting.localdns_longconnection_address_list = AddressList(root, "longconnectionAddressList", true);
  setting.localdns_shortconnection_address_list = AddressList(root, "shortconnectionAddressList", false);
  setting.server_public_key = root["serverPublicKey"].ToString();
  return setting;
}
