// The receipt, extension and reaction values of message events and of the
// message manager's answers.
#include "nerova/V2KEVMessage.h"

// A built-in member left out of this list, and without an initialiser in the class, would hold an
// indeterminate value. A fresh receipt therefore reads as not read by the peer, with both counts
// 0.
V2KEVMessageReceipt::V2KEVMessageReceipt() : isPeerRead(false), timestamp(0), readCount(0), unreadCount(0) {}
// The defaulted copy goes member by member, so a member added to the class is copied with no edit
// here. Declaring the copies and the destructor also keeps the compiler from generating moves
// implicitly.
V2KEVMessageReceipt::V2KEVMessageReceipt(const V2KEVMessageReceipt& other) = default;
V2KEVMessageReceipt& V2KEVMessageReceipt::operator=(const V2KEVMessageReceipt& other) = default;
V2KEVMessageReceipt::~V2KEVMessageReceipt() = default;

// Defaulted outside the class, this counts as user-provided, so even V2KEVMessageExtension() does
// not zero the object first: a built-in member added later needs its own initialiser.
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

// Code 0 is the starting value, so whoever reports another outcome must write resultCode.
V2KEVMessageExtensionResult::V2KEVMessageExtensionResult() : resultCode(0) {}
V2KEVMessageExtensionResult::V2KEVMessageExtensionResult(const V2KEVMessageExtensionResult& other) = default;
V2KEVMessageExtensionResult& V2KEVMessageExtensionResult::operator=(const V2KEVMessageExtensionResult& other) =
    default;
V2KEVMessageExtensionResult::~V2KEVMessageExtensionResult() = default;

V2KEVMessageReactionResult::V2KEVMessageReactionResult() : resultCode(0) {}
V2KEVMessageReactionResult::V2KEVMessageReactionResult(const V2KEVMessageReactionResult& other) = default;
V2KEVMessageReactionResult& V2KEVMessageReactionResult::operator=(const V2KEVMessageReactionResult& other) = default;
V2KEVMessageReactionResult::~V2KEVMessageReactionResult() = default;

// Starts finished, unlike V2KEVGroupMessageReadMemberList: a loop that pages until isFinished is
// true stops on an untouched value, so a page with more to follow must set it to false.
V2KEVMessageReactionUserResult::V2KEVMessageReactionUserResult() : nextSeq(0), isFinished(true) {}
V2KEVMessageReactionUserResult::V2KEVMessageReactionUserResult(const V2KEVMessageReactionUserResult& other) = default;
V2KEVMessageReactionUserResult& V2KEVMessageReactionUserResult::operator=(
    const V2KEVMessageReactionUserResult& other) = default;
V2KEVMessageReactionUserResult::~V2KEVMessageReactionUserResult() = default;
