#include "api/objc/V2KEVManager+MessageHistory.h"

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/operation/KEVMessageKeys.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageListGetOption.h"
#include "core/engine/im_engine.h"
#include "core/model/history/message_list_get_option.h"

namespace {

// A lastMsg that is not a message is refused rather than read as "from the
// newest": the app meant a position.
bool IsPosition(id message) { return KEVIsNilOrKind(message, [V2KEVMessage class]); }

// The page of older cloud messages that the two plain history calls fetch.
im::MessageListGetOption CloudOlderPage(int count, V2KEVMessage* lastMsg) {
  im::MessageListGetOption option;
  option.count = static_cast<uint32_t>(count);
  option.to_older_message = true;
  option.get_cloud_message = true;
  if (lastMsg != nil) option.from_position = std::make_unique<im::MessageKey>(KEVMessageKeyOf(lastMsg));
  return option;
}

}  // namespace

@implementation V2KEVManager (MessageHistory)

- (void)getC2CHistoryMessageList:(NSString*)userID
                           count:(int)count
                         lastMsg:(V2KEVMessage*)lastMsg
                            succ:(V2KEVMessageListSucc)succ
                            fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(userID)) return KEVFailNow(fail, kKEVInvalidParam, @"userID is empty");
  if (count <= 0) return KEVFailNow(fail, kKEVInvalidParam, @"count less than 0");
  if (!IsPosition(lastMsg)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid lastMsg");
  im::IMEngine::GetInstance()->GetC2CHistoryMessageList([KEVConvert convertToNativeString:userID],
                                                        CloudOlderPage(count, lastMsg),
                                                        KEVMessageListResult(succ, fail));
}

- (void)getGroupHistoryMessageList:(NSString*)groupID
                             count:(int)count
                           lastMsg:(V2KEVMessage*)lastMsg
                              succ:(V2KEVMessageListSucc)succ
                              fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"groupID is empty");
  if (count <= 0) return KEVFailNow(fail, kKEVInvalidParam, @"count less than 0");
  if (!IsPosition(lastMsg)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid lastMsg");
  im::IMEngine::GetInstance()->GetGroupHistoryMessageList([KEVConvert convertToNativeString:groupID],
                                                          CloudOlderPage(count, lastMsg),
                                                          KEVMessageListResult(succ, fail));
}

- (void)getHistoryMessageList:(V2KEVMessageListGetOption*)option
                         succ:(V2KEVMessageListSucc)succ
                         fail:(V2KEVFail)fail {
  if (!KEVIsKind(option, [V2KEVMessageListGetOption class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"groupID and userID cannot be nil at the same time");
  }
  id user_id = [option userID];
  id group_id = [option groupID];
  // An ID of another class counts as absent (it names no conversation).
  bool has_user = KEVIsNonEmptyString(user_id);
  bool has_group = KEVIsNonEmptyString(group_id);
  if (!has_user && !has_group) {
    return KEVFailNow(fail, kKEVInvalidParam, @"groupID and userID cannot be nil at the same time");
  }
  if (has_user && has_group) return KEVFailNow(fail, kKEVInvalidParam, @"userID and groupID cannot set at the same time");
  if (!IsPosition([option lastMsg])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid lastMsg");

  std::vector<uint32_t> types;
  for (id type in KEVIsArray([option messageTypeList]) ? [option messageTypeList] : nil) {
    if (KEVIsKind(type, [NSNumber class])) types.push_back([(NSNumber*)type unsignedIntValue]);
  }
  im::MessageListGetOption native;
  native.count = static_cast<uint32_t>([option count]);
  native.begin_time = [option getTimeBegin];
  native.period_time = [option getTimePeriod];
  switch ([option getType]) {
    case V2KEV_GET_CLOUD_OLDER_MSG:
      native.to_older_message = true;
      native.get_cloud_message = true;
      break;
    case V2KEV_GET_CLOUD_NEWER_MSG:
      native.to_older_message = false;
      native.get_cloud_message = true;
      break;
    case V2KEV_GET_LOCAL_OLDER_MSG:
      native.to_older_message = true;
      native.get_cloud_message = false;
      native.message_type_list = types;
      break;
    case V2KEV_GET_LOCAL_NEWER_MSG:
      native.to_older_message = false;
      native.get_cloud_message = false;
      native.message_type_list = types;
      break;
    default:
      return KEVFailNow(fail, kKEVInvalidParam, @"getType is invalid");
  }
  if ([option lastMsg] != nil) {
    native.from_position = std::make_unique<im::MessageKey>(KEVMessageKeyOf([option lastMsg]));
  } else if (has_group && [option lastMsgSeq] != 0) {
    native.from_position = std::make_unique<im::MessageKey>();
    native.from_position->sequence = [option lastMsgSeq];
  }
  for (id sequence in KEVIsArray([option messageSeqList]) ? [option messageSeqList] : nil) {
    if (KEVIsKind(sequence, [NSNumber class])) native.sequence_list.push_back([(NSNumber*)sequence unsignedLongLongValue]);
  }
  im::IMEngine* engine = im::IMEngine::GetInstance();
  if (has_user) {
    engine->GetC2CHistoryMessageList([KEVConvert convertToNativeString:user_id], native,
                                     KEVMessageListResult(succ, fail));
  } else {
    engine->GetGroupHistoryMessageList([KEVConvert convertToNativeString:group_id], native,
                                       KEVMessageListResult(succ, fail));
  }
}

@end
