// V2KEVGroupApplication and its list result. An application the system
// delivered keeps, in obj_ptr, an owned im::GroupApplication: the record it
// was converted from, sent back unchanged when the app answers it. Every
// copy owns its own copy of that record.
#include "core/model/group_result/group_application.h"
#include "nerova/V2KEVGroup.h"

namespace {

im::GroupApplication* KeptRecord(void* obj_ptr) { return static_cast<im::GroupApplication*>(obj_ptr); }

}  // namespace

V2KEVGroupApplication::V2KEVGroupApplication()
    : addTime(0),
      applicationType(V2KEV_GROUP_JOIN_APPLICATION_NEED_APPROVED_BY_ADMIN),
      handleStatus(V2KEV_GROUP_APPLICATION_HANDLE_STATUS_UNHANDLED),
      handleResult(V2KEV_GROUP_APPLICATION_HANDLE_RESULT_REFUSE) {}

V2KEVGroupApplication::V2KEVGroupApplication(const V2KEVGroupApplication& other) : V2KEVGroupApplication() {
  *this = other;
}

V2KEVGroupApplication& V2KEVGroupApplication::operator=(const V2KEVGroupApplication& other) {
  if (this == &other) return *this;
  groupID = other.groupID;
  fromUser = other.fromUser;
  fromUserNickName = other.fromUserNickName;
  fromUserFaceUrl = other.fromUserFaceUrl;
  toUser = other.toUser;
  addTime = other.addTime;
  requestMsg = other.requestMsg;
  handledMsg = other.handledMsg;
  applicationType = other.applicationType;
  handleStatus = other.handleStatus;
  handleResult = other.handleResult;
  delete KeptRecord(obj_ptr);
  obj_ptr = other.obj_ptr != nullptr ? new im::GroupApplication(*KeptRecord(other.obj_ptr)) : nullptr;
  return *this;
}

V2KEVGroupApplication::~V2KEVGroupApplication() { delete KeptRecord(obj_ptr); }

V2KEVGroupApplicationResult::V2KEVGroupApplicationResult() : unreadCount(0) {}
V2KEVGroupApplicationResult::V2KEVGroupApplicationResult(const V2KEVGroupApplicationResult& other) = default;
V2KEVGroupApplicationResult& V2KEVGroupApplicationResult::operator=(const V2KEVGroupApplicationResult& other) =
    default;
V2KEVGroupApplicationResult::~V2KEVGroupApplicationResult() = default;
