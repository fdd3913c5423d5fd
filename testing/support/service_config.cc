/*
 * Writes the login ticket, custom server and network information of the SystemConfig singleton,
 * then resets those three, so a setting added to one function needs its counterpart in the other.
 */
#include "testing/support/service_config.h"

#include "core/model/server/server_address.h"
#include "core/storage/config/system_config.h"

namespace nerova::testing {

void PointConfigAtService(TestService& service) {
  SystemConfig* config = SystemConfig::GetInstance();
  config->SetLoginUserTicket(service.MakeLoginTicket());
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service.sso_port())};
  config->SetCustomServerInfo(custom);
  im::NetworkInfo network;
  network.network_status = 2;
  config->SetNetworkInfo(network);
}

// Earlier values are not saved: a test that set its own ticket or server before pointing loses it
// here.
void UnpointConfig() {
  SystemConfig* config = SystemConfig::GetInstance();
  config->SetCustomServerInfo(im::ServerInfoSetting());
  config->SetLoginUserTicket(SystemConfig::MakeEmptyTicket());
  config->SetNetworkInfo(im::NetworkInfo());
}

}  // namespace nerova::testing
