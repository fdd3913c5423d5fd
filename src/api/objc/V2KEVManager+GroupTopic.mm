#include "api/objc/V2KEVManager+GroupTopic.h"

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVConversationTypes.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/holder/KEVGroupInfo.h"
#include "api/objc/holder/KEVTopicInfo.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVTopicInfo.h"
#include "api/objc/value/V2KEVTopicInfoResult.h"
#include "api/objc/value/V2KEVTopicOperationResult.h"
#include "core/engine/im_engine.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/group_change/group_info_modify_param.h"

namespace {

// Writes (or, with a nil text, clears) the draft of a topic's conversation;
// the outcome is only logged.
void SetTopicDraft(NSString* topic_id, NSString* draft_text) {
  im::ConversationKey key(kKEVGroupConversation, KEVNativeText(topic_id));
  std::unique_ptr<im::DraftMessage> draft;
  if (draft_text != nil) {
    draft = std::make_unique<im::DraftMessage>();
    draft->custom_info = KEVNativeText(draft_text);
  }
  im::IMEngine::GetInstance()->SetDraftMessage(key, std::move(draft), [](int32_t code, const std::string& desc) {
    if (code == 0) return;
    KEVScopedPool pool;
    NSString* text = [NSString stringWithFormat:@"setTopicDraft failed, code:%d desc:%@", code,
                                                [KEVConvert convertToOCString:desc]];
    im::IMEngine::GetInstance()->WriteLog(im::kLogLevelError, "V2KEVManager+Group", "operator()", __LINE__,
                                          KEVNativeText(text));
  });
}

}  // namespace

@implementation V2KEVManager (GroupTopic)

- (void)createTopicInCommunity:(NSString*)groupID
                     topicInfo:(V2KEVTopicInfo*)topicInfo
                          succ:(V2KEVCreateTopicSucc)succ
                          fail:(V2KEVFail)fail {
  if (!KEVIsString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsKind(topicInfo, [V2KEVTopicInfo class])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid topicInfo");
  KEVGroupInfo* group = [[topicInfo getTopicInfo] groupInfo];
  [group setCommunityID:groupID];
  im::GroupInfo topic = [KEVConvert convertToNativeGroupInfo:group];
  if (group == nil) topic.community_id = KEVNativeText(groupID);
  KEVBlock<V2KEVCreateTopicSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->CreateGroupTopic(
      topic, [on_succ, on_fail](int32_t code, const std::string& desc, const std::string& topic_id) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        KEVPostObject(on_succ, [KEVConvert convertToOCString:topic_id]);
      });
}

- (void)deleteTopicFromCommunity:(NSString*)groupID
                     topicIDList:(NSArray*)topicIDList
                            succ:(V2KEVTopicOperationResultSucc)succ
                            fail:(V2KEVFail)fail {
  if (!KEVIsString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (!KEVIsArrayOf(topicIDList, [NSString class])) return KEVFailNow(fail, kKEVInvalidParam, @"invalid topicIDList");
  std::vector<std::string> ids;
  for (NSString* topic_id in topicIDList) ids.push_back(KEVNativeText(topic_id));
  KEVBlock<V2KEVTopicOperationResultSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->DeleteGroupTopic(
      KEVNativeText(groupID), ids,
      [on_succ, on_fail](int32_t code, const std::string& desc,
                         const std::vector<im::GroupTopicOperationResult>& results) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
        for (const im::GroupTopicOperationResult& result : results) {
          V2KEVTopicOperationResult* view = [[[V2KEVTopicOperationResult alloc] init] autorelease];
          [view setErrorCode:result.error_code];
          [view setErrorMsg:[KEVConvert convertToOCString:result.error_message]];
          [view setTopicID:[KEVConvert convertToOCString:result.topic_id]];
          [views addObject:view];
        }
        KEVPostObject(on_succ, views);
      });
}

- (void)setTopicInfo:(V2KEVTopicInfo*)topicInfo succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsKind(topicInfo, [V2KEVTopicInfo class])) return KEVFailNow(fail, kKEVInvalidParam, @"topicInfo");
  im::GroupInfoModifyParam param;
  param.group_info = [KEVConvert convertToNativeGroupInfo:[[topicInfo getTopicInfo] groupInfo]];
  param.modify_flag = [topicInfo getModifyFlag];
  im::IMEngine::GetInstance()->SetGroupTopicInfo(param, KEVResultCallback(succ, fail));
  if ([topicInfo getModifyDraft]) SetTopicDraft([topicInfo topicID], [topicInfo draftText]);
}

- (void)getTopicInfoList:(NSString*)groupID
             topicIDList:(NSArray*)topicIDList
                    succ:(V2KEVTopicInfoResultListSucc)succ
                    fail:(V2KEVFail)fail {
  if (!KEVIsString(groupID)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid groupID");
  if (topicIDList != nil && !KEVIsArrayOf(topicIDList, [NSString class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid topicIDList");
  }
  std::vector<std::string> ids;
  for (NSString* topic_id in topicIDList) ids.push_back(KEVNativeText(topic_id));
  KEVBlock<V2KEVTopicInfoResultListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupTopics(
      KEVNativeText(groupID), ids,
      [on_succ, on_fail](int32_t code, const std::string& desc, const std::vector<im::GroupTopicInfo>& topics) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:topics.size()];
        for (const im::GroupTopicInfo& topic : topics) {
          V2KEVTopicInfoResult* view = [[[V2KEVTopicInfoResult alloc] init] autorelease];
          [view setErrorCode:topic.error_code];
          [view setErrorMsg:[KEVConvert convertToOCString:topic.error_message]];
          [view setTopicInfo:[[[V2KEVTopicInfo alloc] initWithTopicInfo:[KEVConvert convertToOCTopicInfo:topic]]
                                 autorelease]];
          [views addObject:view];
        }
        KEVPostObject(on_succ, views);
      });
}

@end
