#include "api/objc/V2KEVManager+ReceiveMessageOpt.h"

#include <map>
#include <set>
#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVReceiveMessageOptInfo.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_member_info_modify_param.h"

namespace {

// Every element a non-empty string, and at least one. An ID of another
// class would otherwise become an empty ID silently.
bool IsUserIDList(id list) {
  if (!KEVIsArray(list) || [(NSArray*)list count] == 0) return false;
  for (id user_id in (NSArray*)list) {
    if (!KEVIsNonEmptyString(user_id)) return false;
  }
  return true;
}

std::set<std::string> UserIDSet(NSArray* list) {
  std::set<std::string> ids;
  for (id user_id in list) ids.insert([KEVConvert convertToNativeString:user_id]);
  return ids;
}

im::MessageReceiveOption NativeOption(NSInteger opt) {
  return static_cast<im::MessageReceiveOption>([KEVConvert convertToNativeMessageReceiveOption:opt]);
}

}  // namespace

@implementation V2KEVManager (ReceiveMessageOpt)

- (void)setC2CReceiveMessageOpt:(NSArray*)userIDList opt:(NSInteger)opt succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!IsUserIDList(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  im::IMEngine::GetInstance()->SetUserReceiveMessageOption(UserIDSet(userIDList), NativeOption(opt),
                                                           KEVResultCallback(succ, fail));
}

- (void)getC2CReceiveMessageOpt:(NSArray*)userIDList succ:(V2KEVReceiveMessageOptListSucc)succ fail:(V2KEVFail)fail {
  if (!IsUserIDList(userIDList)) return KEVFailNow(fail, kKEVInvalidParam, @"userIDList is invalid");
  std::set<std::string> ids = UserIDSet(userIDList);
  KEVBlock<V2KEVReceiveMessageOptListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetUserReceiveMessageOption(
      ids, [ids, on_succ, on_fail](int32_t code, const std::string& desc,
                                   const std::map<std::string, im::MessageReceiveOption>& options) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* infos = [NSMutableArray array];
        for (const std::string& user_id : ids) {
          auto found = options.find(user_id);
          if (found == options.end()) continue;
          V2KEVReceiveMessageOptInfo* info = [[[V2KEVReceiveMessageOptInfo alloc] init] autorelease];
          [info setUserID:[KEVConvert convertToOCString:user_id]];
          [info setReceiveOpt:[KEVConvert convertToOCMessageReceiveOption:found->second]];
          [infos addObject:info];
        }
        KEVRetained<NSMutableArray*> list(infos);
        KEVBlock<V2KEVReceiveMessageOptListSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(list.get());
        });
      });
}

- (void)setGroupReceiveMessageOpt:(NSString*)groupID opt:(NSInteger)opt succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = [KEVConvert convertToNativeString:groupID];
  param.member_info.user_id = im::IMEngine::GetInstance()->GetLoginUserID();
  param.member_info.message_receive_option = [KEVConvert convertToNativeMessageReceiveOption:opt];
  param.modify_flag = im::GroupMemberInfoModifyParam::kModifyReceiveOption;
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, KEVResultCallback(succ, fail));
}

- (void)setAllReceiveMessageOpt:(NSInteger)opt
                      startHour:(int32_t)startHour
                    startMinute:(int32_t)startMinute
                    startSecond:(int32_t)startSecond
                       duration:(uint32_t)duration
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->SetAllMessageReceiveOption(NativeOption(opt), startHour, startMinute, startSecond, 0,
                                                          duration, KEVResultCallback(succ, fail));
}

- (void)setAllReceiveMessageOpt:(NSInteger)opt
                 startTimeStamp:(uint32_t)startTimeStamp
                       duration:(uint32_t)duration
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->SetAllMessageReceiveOption(NativeOption(opt), 0, 0, 0, startTimeStamp, duration,
                                                          KEVResultCallback(succ, fail));
}

- (void)getAllReceiveMessageOpt:(V2KEVReceiveMessageOptSucc)succ fail:(V2KEVFail)fail {
  KEVBlock<V2KEVReceiveMessageOptSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetAllMessageReceiveOption(
      [on_succ, on_fail](int32_t code, const std::string& desc, im::MessageReceiveOption option, int32_t hour,
                         int32_t minute, int32_t second, uint32_t time_stamp, uint32_t duration) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        V2KEVReceiveMessageOptInfo* info = [[[V2KEVReceiveMessageOptInfo alloc] init] autorelease];
        [info setStartHour:hour];
        [info setStartMinute:minute];
        [info setStartSecond:second];
        [info setStartTimeStamp:static_cast<NSInteger>(time_stamp)];
        [info setDuration:static_cast<NSInteger>(duration)];
        [info setReceiveOpt:[KEVConvert convertToOCMessageReceiveOption:option]];
        KEVRetained<V2KEVReceiveMessageOptInfo*> kept(info);
        KEVBlock<V2KEVReceiveMessageOptSucc> block(on_succ);
        KEVDispatchMain(^{
          if (block.get() != nullptr) block.get()(kept.get());
        });
      });
}

@end
