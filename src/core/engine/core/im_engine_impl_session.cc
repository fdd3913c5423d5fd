// IMEngineImpl: what the engine does when the login module reports a login,
// a logout, a re-online or a kick-out.
#include "core/engine/core/im_engine_impl.h"
#include "core/engine/module/conversation_module.h"
#include "core/engine/module/group_module.h"
#include "core/engine/module/login_module.h"
#include "core/engine/module/message_module.h"
#include "core/engine/module/misc_module.h"
#include "core/engine/module/relationship_module.h"
#include "core/engine/module/session_services.h"
#include "core/engine/module/signaling_module.h"
#include "core/engine/observer/im_observer_proxy.h"
#include "core/engine/sync/server_info_synchronizer.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/network/config/server_config.h"
#include "core/network/connection/long_connection.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"

namespace {

// Ties the life of the session modules to the login state. A successful login of a different user
// starts them in a fixed order and then synchronises with the server, while a logout invalidates
// the synchroniser and drops the ticket before it stops them. A kick-out is a full logout followed
// by a log line, a report and the observers' notice. A re-online leaves the modules running and
// only updates the ticket, synchronises and posts an event.
constexpr uint32_t kWarnReportLevel = 5;

const char* LoginStatusText(uint32_t status) {
  switch (status) {
    case LoginModule::kStatusLogined:
      return "logined";
    case LoginModule::kStatusLogining:
      return "logining";
    case LoginModule::kStatusUnLogined:
      return "logout";
    case LoginModule::kStatusLogouting:
      return "logouting";
    default:
      // A status outside the four gives an empty string rather than null, so the %s in OnKickout
      // still has text to print.
      return "";
  }
}

}  // namespace

void IMEngineImpl::OnLoginComplete(int32_t code, const std::string& /*message*/, bool same_user) {
  if (code != 0) return;
  // Set before the same_user test, so a repeated login of the same user moves the timestamp as
  // well.
  SystemConfig::GetInstance()->SetLoginTimestamp(GetServerTimeSeconds());
  // A new login of the user already logged in only synchronises again.
  if (!GetLoginUserID().empty() && !same_user) {
    session_services_->StartQualityReport();
    // The ID converter starts before the relationship, group, conversation and message modules,
    // and StopSessionModules ends it only after those four.
    session_services_->IDConvertorOnLogin();
    relationship_->OnLogin();
    group_->OnLogin();
    conversation_->Init();
    message_->Init();
    session_services_->InitSensitiveWordFilter();
    server_config_->OnLogin();
    signaling_->OnLogin();
    misc_->OnLogin();
  }
  SynchronizeServerInfo(true);
}

void IMEngineImpl::OnLogout() {
  synchronizer_->Invalidate();
  UpdateCurrentLoginTicket(false);
  // The login module ends the transport's ticket too; ending it here as
  // well keeps every module from acting for the old user whatever the login
  // module does.
  SystemConfig::GetInstance()->ClearLoginUserTicket();
  StopSessionModules();
}

void IMEngineImpl::StopSessionModules() {
  session_services_->StopQualityReport();
  relationship_->OnLogout();
  group_->OnLogout();
  conversation_->Uninit();
  message_->Uninit();
  session_services_->IDConvertorOnLogout();
  session_services_->ClearSensitiveWordFilter();
  signaling_->Uninit();
  misc_->Uninit();
}

void IMEngineImpl::OnReconnect() {
  UpdateCurrentLoginTicket(true);
  // The ticket is updated first, so the synchronisation starts with that done; false marks a run
  // that does not follow a login.
  SynchronizeServerInfo(false);
  NotifyCenter::GetInstance()->Post(kReconnectedEvent);
}

void IMEngineImpl::OnKickout(uint32_t kick_offline_type, uint32_t platform) {
  // The session is torn down before the line is built, so loginStatus shows what GetLoginStatus
  // returns after the logout, not the status at the moment of the kick.
  OnLogout();
  const std::string line = FormatString(
      "You have been kicked off, maybe you have login on another mobile phone with the same userID. You can login "
      "again if needed.|loginStatus:%s|kick_offline_type:%u|platform:%u",
      LoginStatusText(GetLoginStatus()), kick_offline_type, platform);
  NEROVA_LOG(kLogWarn, "%s", line.c_str());
  DataReport::GetInstance()->ReportLogEvent(kWarnReportLevel, line);
  observer_proxy_->NotifyKickedOffline();
}

void IMEngineImpl::SynchronizeServerInfo(bool invoke_from_login_complete) {
  synchronizer_->SynchronizeServerInfo(invoke_from_login_complete);
}
