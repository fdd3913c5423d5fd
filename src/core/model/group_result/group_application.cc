/*
 * Defines the member-wise copies and moves of a group application and its one-line text form,
 * name:value pairs separated by bars.
 */
#include "core/model/group_result/group_application.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

GroupApplication::GroupApplication() = default;
GroupApplication::GroupApplication(const GroupApplication&) = default;
GroupApplication::GroupApplication(GroupApplication&&) noexcept = default;
GroupApplication& GroupApplication::operator=(const GroupApplication&) = default;
GroupApplication& GroupApplication::operator=(GroupApplication&&) noexcept = default;
GroupApplication::~GroupApplication() = default;

// Tiny IDs, nick names, face URLs and extra texts are not printed, so applications that differ
// only there give the same text. The temporary strings behind the c_str() pointers live until the
// whole return expression ends, which is after Format has read them.
std::string GroupApplication::ToString() const {
  return internal::Format(
      "group_id:%s|request_time:%llu|application_type:%s|response_status:%s|response_type:%s|"
      "from_user_id:%s|to_user_id:%s|request_message:%s|response_message:%s|authentication:%s",
      group_id.c_str(), internal::Ull(request_time), GroupApplicationTypeToString(application_type).c_str(),
      GroupApplicationHandleStatusToString(response_status).c_str(), ResponseTypeToString(response_type).c_str(),
      from_user_id.c_str(), to_user_id.c_str(), request_message.c_str(), response_message.c_str(),
      authentication.c_str());
}

}  // namespace im
