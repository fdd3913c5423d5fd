// im::GroupApplication: one join application or invitation of a group. A
// plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_APPLICATION_H_
#define NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_APPLICATION_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupApplication {
 public:
  GroupApplication();
  GroupApplication(const GroupApplication&);
  GroupApplication(GroupApplication&&) noexcept;
  GroupApplication& operator=(const GroupApplication&);
  GroupApplication& operator=(GroupApplication&&) noexcept;
  virtual ~GroupApplication();

  // "group_id:%s|request_time:%llu|application_type:%s|response_status:%s|
  // response_type:%s|from_user_id:%s|to_user_id:%s|request_message:%s|
  // response_message:%s|authentication:%s".
  std::string ToString() const;

  std::string group_id;
  // Applicant.
  std::string from_user_id;
  uint64_t from_tiny_id = 0;
  std::string from_user_nick_name;
  std::string from_user_face_url;
  // A further text of the applicant's side, as the server gives it.
  std::string from_extra_text;
  // User the application is addressed to (invitee or handler).
  std::string to_user_id;
  uint64_t to_tiny_id = 0;
  std::string to_user_nick_name;
  std::string to_user_face_url;
  std::string to_extra_text;
  uint64_t request_time = 0;
  std::string request_message;
  std::string response_message;
  // 1 join, 2 invitation to the invitee, 3 invitation to an administrator.
  int32_t application_type = 0;
  // 1 unhandled, 2 handled by another, 3 handled by the user.
  int32_t response_status = 0;
  // 1 agree, 2 refuse.
  int32_t response_type = 0;
  std::string authentication;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_RESULT_GROUP_APPLICATION_H_
