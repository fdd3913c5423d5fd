// Conversions of the signaling and offline-push side of the interface:
// invitations both ways, the push settings of an invitation, the device's
// push registration. Pure functions; any thread.
#ifndef NEROVA_API_CPP_CONVERT_SIGNALING_CONVERT_H_
#define NEROVA_API_CPP_CONVERT_SIGNALING_CONVERT_H_

#include <cstdint>

#include "core/model/message_push/message_offline_push_info.h"
#include "core/model/offline_push/offline_push_token.h"
#include "core/model/signaling/signaling_info.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVOfflinePushManager.h"
#include "nerova/V2KEVSignaling.h"

// Engine action 2, 3, 4, 5 kept; anything else 1 (invite).
V2KEVSignalingActionType ConvertToV2KEVSignalingActionType(int32_t action);
// 1 to 5 kept; anything else 0 (not set).
int32_t ConvertToIMSignalingActionType(int32_t action);
V2KEVSignalingInfo ConvertToV2KEVSignalingInfo(const im::SignalingInfo& info);
// Without a message.
im::SignalingInfo ConvertToIMSignalingInfo(const V2KEVSignalingInfo& info);
// Every field of the push settings, the platform parts included.
im::MessageOfflinePushInfo ConvertToIMMessageOfflinePushInfo(const V2KEVOfflinePushInfo& info);
// Business ID, every byte of the token, the token type; device brand 0.
im::OfflinePushToken ConvertToIMOfflinePushToken(const V2KEVOfflinePushConfig& config);

#endif  // NEROVA_API_CPP_CONVERT_SIGNALING_CONVERT_H_
