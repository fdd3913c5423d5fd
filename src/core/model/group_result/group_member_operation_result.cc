/*
 * Defines the defaulted special members of a per-member result, which starts with zero codes and
 * an empty user ID.
 */
#include "core/model/group_result/group_member_operation_result.h"

namespace im {

GroupMemberOperationResult::GroupMemberOperationResult() = default;
GroupMemberOperationResult::GroupMemberOperationResult(const GroupMemberOperationResult&) = default;
// Declared explicitly because a class with its own destructor gets no implicit move.
GroupMemberOperationResult::GroupMemberOperationResult(GroupMemberOperationResult&&) noexcept = default;
GroupMemberOperationResult& GroupMemberOperationResult::operator=(const GroupMemberOperationResult&) = default;
GroupMemberOperationResult& GroupMemberOperationResult::operator=(GroupMemberOperationResult&&) noexcept = default;
GroupMemberOperationResult::~GroupMemberOperationResult() = default;

}  // namespace im
