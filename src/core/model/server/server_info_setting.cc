/*
 * Implements the value operations, reset and one-line text of a server environment's settings. The
 * text goes through the enum and address-list helpers: the two local-DNS lists are written out in
 * full, while the anycast, pushed and built-in collections appear as counts.
 */
#include "core/model/server/server_info_setting.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"
#include "core/model/server/server_address_list_text.h"

namespace im {

ServerInfoSetting::ServerInfoSetting() = default;
ServerInfoSetting::ServerInfoSetting(const ServerInfoSetting&) = default;
ServerInfoSetting::ServerInfoSetting(ServerInfoSetting&&) noexcept = default;
ServerInfoSetting& ServerInfoSetting::operator=(const ServerInfoSetting&) = default;
ServerInfoSetting& ServerInfoSetting::operator=(ServerInfoSetting&&) noexcept = default;
ServerInfoSetting::~ServerInfoSetting() = default;

// Assigning a fresh object restores the in-class defaults, so a field added with an initializer is
// covered without a change here.
void ServerInfoSetting::Reset() { *this = ServerInfoSetting(); }

// The helpers' strings are temporaries that live until the return expression ends, so their
// c_str() pointers stay valid during Format. Specifiers and arguments must keep the same order.
// For maps, size() counts keys, not addresses: one network with three addresses prints 1.
std::string ServerInfoSetting::ToString() const {
  // The public key shows only as its length.
  return internal::Format(
      "server_type:%s|server_public_key size:%zu|is_first_ip_prior:%s|is_anycast_enabled:%s|"
      "anycast_cache_timeout:%us|anycast_request_url:%s|anycast_iplist_map size:%zu|"
      "httpdns_request_url:%s|localdns_longconnection_address_list:<%s>|"
      "localdns_shortconnection_address_list:<%s>|is_force_use_push_iplist:%s|"
      "push_iplist_timeout:%us|push_iplist_map size:%zu|hardcode_iplist size:%zu",
      RegionToString(server_type).c_str(), server_public_key.size(),
      BoolToString(is_first_ip_prior).c_str(), BoolToString(is_anycast_enabled).c_str(),
      anycast_cache_timeout, anycast_request_url.c_str(), anycast_iplist_map.size(),
      httpdns_request_url.c_str(),
      CommonUtil::ServerAddressListToString(localdns_longconnection_address_list).c_str(),
      CommonUtil::ServerAddressListToString(localdns_shortconnection_address_list).c_str(),
      BoolToString(is_force_use_push_iplist).c_str(), push_iplist_timeout,
      push_iplist_map.size(), hardcode_iplist.size());
}

}  // namespace im
