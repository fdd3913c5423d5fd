/*
 * Defines the defaulted lifecycle members of a batch result, which copy and move its item, code
 * and text member by member.
 */
#include "core/model/conversation_change/conversation_operation_result.h"

namespace im {

// A fresh result has code 0, which reads as success, so a failure must set it.
ConversationOperationResult::ConversationOperationResult() = default;
ConversationOperationResult::ConversationOperationResult(const ConversationOperationResult&) = default;
ConversationOperationResult::ConversationOperationResult(ConversationOperationResult&&) noexcept = default;
ConversationOperationResult& ConversationOperationResult::operator=(const ConversationOperationResult&) = default;
ConversationOperationResult& ConversationOperationResult::operator=(ConversationOperationResult&&) noexcept = default;
ConversationOperationResult::~ConversationOperationResult() = default;

}  // namespace im
