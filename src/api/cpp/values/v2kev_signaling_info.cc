/*
 * Builds a signaling value that starts as an invite with timeout 0, and copies it member by
 * member.
 */
#include "nerova/V2KEVSignaling.h"

V2KEVSignalingInfo::V2KEVSignalingInfo() : actionType(V2KEV_SIGNALING_ACTION_TYPE_INVITE), timeout(0) {}
V2KEVSignalingInfo::V2KEVSignalingInfo(const V2KEVSignalingInfo& other) = default;
V2KEVSignalingInfo& V2KEVSignalingInfo::operator=(const V2KEVSignalingInfo& other) = default;
V2KEVSignalingInfo::~V2KEVSignalingInfo() = default;
