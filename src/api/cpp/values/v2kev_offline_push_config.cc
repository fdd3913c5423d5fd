/*
 * Gives a push configuration its starting state, businessID and isKelvoToken both 0, and copies it
 * member by member.
 */
#include "nerova/V2KEVOfflinePushManager.h"

V2KEVOfflinePushConfig::V2KEVOfflinePushConfig() : businessID(0), isKelvoToken(0) {}
V2KEVOfflinePushConfig::V2KEVOfflinePushConfig(const V2KEVOfflinePushConfig& other) = default;
V2KEVOfflinePushConfig& V2KEVOfflinePushConfig::operator=(const V2KEVOfflinePushConfig& other) = default;
V2KEVOfflinePushConfig::~V2KEVOfflinePushConfig() = default;
