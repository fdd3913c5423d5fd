/*
 * Translates invitations in both directions, and push settings and the push token toward the
 * engine only. Strings and lists go through the shared message converters. Action types pass a
 * range check on the way in and on the way out, with a different fallback on each side.
 */
#include "api/cpp/convert/signaling_convert.h"

#include "api/cpp/convert/message_convert.h"

// The range starts at 2 because 1 is the fallback itself. The two directions are not exact
// inverses: engine action 0 comes out as invite, and converting that back gives 1, not 0.
V2KEVSignalingActionType ConvertToV2KEVSignalingActionType(int32_t action) {
  return (action >= 2 && action <= 5) ? static_cast<V2KEVSignalingActionType>(action)
                                      : V2KEV_SIGNALING_ACTION_TYPE_INVITE;
}

int32_t ConvertToIMSignalingActionType(int32_t action) { return (action >= 1 && action <= 5) ? action : 0; }

V2KEVSignalingInfo ConvertToV2KEVSignalingInfo(const im::SignalingInfo& info) {
  V2KEVSignalingInfo out;
  out.inviteID = ConvertToV2KEVString(info.invite_id);
  out.groupID = ConvertToV2KEVString(info.group_id);
  out.inviter = ConvertToV2KEVString(info.inviter);
  out.inviteeList = ConvertToNQV2KEVStringVector(info.invitee_list);
  out.data = ConvertToV2KEVString(info.data);
  out.actionType = ConvertToV2KEVSignalingActionType(info.action_type);
  out.timeout = info.timeout;
  return out;
}

im::SignalingInfo ConvertToIMSignalingInfo(const V2KEVSignalingInfo& info) {
  im::SignalingInfo out;
  out.invite_id = ConvertToStdString(info.inviteID);
  out.group_id = ConvertToStdString(info.groupID);
  out.inviter = ConvertToStdString(info.inviter);
  out.invitee_list = ConvertToStdStringVector(info.inviteeList);
  out.data = ConvertToStdString(info.data);
  out.action_type = ConvertToIMSignalingActionType(info.actionType);
  out.timeout = info.timeout;
  return out;
}

// The engine keeps a general part and one part per platform. Title and description go into all
// three, while the sounds differ: the iOS sound fills the general and APNs parts, and the Android
// sound goes only into the Android part.
im::MessageOfflinePushInfo ConvertToIMMessageOfflinePushInfo(const V2KEVOfflinePushInfo& info) {
  im::MessageOfflinePushInfo out;
  out.title = ConvertToStdString(info.title);
  out.description = ConvertToStdString(info.desc);
  out.extension = ConvertToStdString(info.ext);
  out.sound_file_path = ConvertToStdString(info.iOSSound);
  // The flag is inverted in sense: 1 means that pushing is off.
  out.push_flag = info.disablePush ? 1 : 0;
  // The platform parts copy from |out|, so the general fields above must be filled first.
  out.apns_config.title = out.title;
  out.apns_config.description = out.description;
  out.apns_config.sound_file_path = out.sound_file_path;
  out.apns_config.badge_mode = info.ignoreIOSBadge ? 1 : 0;
  out.apns_config.push_type = info.iOSPushType;
  out.android_config.title = out.title;
  out.android_config.description = out.description;
  out.android_config.sound_file_path = ConvertToStdString(info.AndroidSound);
  out.android_config.oppo_channel_id = ConvertToStdString(info.AndroidOPPOChannelID);
  out.android_config.fcm_channel_id = ConvertToStdString(info.AndroidFCMChannelID);
  out.android_config.xiaomi_channel_id = ConvertToStdString(info.AndroidXiaoMiChannelID);
  out.android_config.vivo_classification = static_cast<uint32_t>(info.AndroidVIVOClassification);
  out.android_config.vivo_category = ConvertToStdString(info.AndroidVIVOCategory);
  out.android_config.huawei_category = ConvertToStdString(info.AndroidHuaWeiCategory);
  return out;
}

im::OfflinePushToken ConvertToIMOfflinePushToken(const V2KEVOfflinePushConfig& config) {
  im::OfflinePushToken out;
  out.business_id = static_cast<uint32_t>(config.businessID);
  // Uses the full conversion, not the one that stops at the first NUL, so a token with zero bytes
  // inside keeps its length.
  out.device_token = ConvertToStdString(config.token);
  out.token_type = config.isKelvoToken;
  out.device_brand = 0;
  return out;
}
