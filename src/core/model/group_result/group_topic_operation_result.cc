/*
 * Defines the defaulted special members of a per-topic result; a new one has empty IDs and error
 * code 0, which reads as success until a failure is stored.
 */
#include "core/model/group_result/group_topic_operation_result.h"

namespace im {

GroupTopicOperationResult::GroupTopicOperationResult() = default;
GroupTopicOperationResult::GroupTopicOperationResult(const GroupTopicOperationResult&) = default;
GroupTopicOperationResult::GroupTopicOperationResult(GroupTopicOperationResult&&) noexcept = default;
GroupTopicOperationResult& GroupTopicOperationResult::operator=(const GroupTopicOperationResult&) = default;
GroupTopicOperationResult& GroupTopicOperationResult::operator=(GroupTopicOperationResult&&) noexcept = default;
GroupTopicOperationResult::~GroupTopicOperationResult() = default;

}  // namespace im
