/*
 * Passes the device's push token and the app's moves between background and foreground on to the
 * engine. Each method builds an engine parameter, makes one engine call and lets a plain answer
 * report the outcome to the callback. The class code here keeps no state of its own, so the calls
 * do not depend on one another within it.
 */
#include "api/cpp/manager/v2kev_offline_push_manager_impl.h"

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/signaling_convert.h"
#include "core/engine/im_engine.h"
#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/enter_foreground_param.h"
#include "platform/system/device_info.h"

namespace {

constexpr char kOfflinePushManagerImplFile[] = "V2KEVOfflinePushManagerImpl.cpp";

}  // namespace

V2KEVOfflinePushManagerImpl::V2KEVOfflinePushManagerImpl() = default;
V2KEVOfflinePushManagerImpl::~V2KEVOfflinePushManagerImpl() = default;

void V2KEVOfflinePushManagerImpl::SetOfflinePushConfig(const V2KEVOfflinePushConfig& config,
                                                       V2KEVCallback* callback) {
  // A token without bytes or without a business is registered as the empty
  // token, which the service reads as no push for this device.
  im::OfflinePushToken token;
  if (config.token.Size() > 0 && config.businessID != 0) token = ConvertToIMOfflinePushToken(config);
  // Must follow the conversion, which replaces the whole token and would wipe a brand set earlier.
  // The empty token carries the brand too.
  token.device_brand = static_cast<uint32_t>(platform::GetDeviceType());
  im::IMEngine::GetInstance()->SetOfflinePushToken(token, v2kev::PlainAnswer(kOfflinePushManagerImplFile, callback));
}

void V2KEVOfflinePushManagerImpl::DoBackground(uint32_t unreadCount, V2KEVCallback* callback) {
  im::EnterBackgroundParam param;
  param.unread_message_count = unreadCount;
  im::IMEngine::GetInstance()->DoEnterBackground(param, v2kev::PlainAnswer(kOfflinePushManagerImplFile, callback));
}

void V2KEVOfflinePushManagerImpl::DoForeground(V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->DoEnterForeground(im::EnterForegroundParam(), v2kev::PlainAnswer(kOfflinePushManagerImplFile, callback));
}
