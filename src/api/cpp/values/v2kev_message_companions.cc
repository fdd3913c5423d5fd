// The receipt, extension and reaction values that travel with message events.
#include "nerova/V2KEVMessage.h"

V2KEVMessageReceipt::V2KEVMessageReceipt() : isPeerRead(false), timestamp(0), readCount(0), unreadCount(0) {}
V2KEVMessageReceipt::V2KEVMessageReceipt(const V2KEVMessageReceipt& other) = default;
V2KEVMessageReceipt& V2KEVMessageReceipt::operator=(const V2KEVMessageReceipt& other) = default;
V2KEVMessageReceipt::~V2KEVMessageReceipt() = default;

V2KEVMessageExtension::V2KEVMessageExtension() = default;
V2KEVMessageExtension::V2KEVMessageExtension(const V2KEVMessageExtension& other) = default;
V2KEVMessageExtension& V2KEVMessageExtension::operator=(const V2KEVMessageExtension& other) = default;
V2KEVMessageExtension::~V2KEVMessageExtension() = default;

V2KEVMessageReaction::V2KEVMessageReaction() : totalUserCount(0) {}
V2KEVMessageReaction::V2KEVMessageReaction(const V2KEVMessageReaction& other) = default;
V2KEVMessageReaction& V2KEVMessageReaction::operator=(const V2KEVMessageReaction& other) = default;
V2KEVMessageReaction::~V2KEVMessageReaction() = default;

V2KEVMessageReactionChangeInfo::V2KEVMessageReactionChangeInfo() = default;
V2KEVMessageReactionChangeInfo::V2KEVMessageReactionChangeInfo(const V2KEVMessageReactionChangeInfo& other) = default;
V2KEVMessageReactionChangeInfo& V2KEVMessageReactionChangeInfo::operator=(
    const V2KEVMessageReactionChangeInfo& other) = default;
V2KEVMessageReactionChangeInfo::~V2KEVMessageReactionChangeInfo() = default;
