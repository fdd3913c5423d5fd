/*
 * Defines the result's copies and moves, which work member by member, so a copied result holds its
 * own key and profile.
 */
#include "core/model/message/message_result.h"

namespace im {

MessageResult::MessageResult() = default;
MessageResult::MessageResult(const MessageResult&) = default;
MessageResult::MessageResult(MessageResult&&) noexcept = default;
MessageResult& MessageResult::operator=(const MessageResult&) = default;
MessageResult& MessageResult::operator=(MessageResult&&) noexcept = default;
MessageResult::~MessageResult() = default;

}  // namespace im
