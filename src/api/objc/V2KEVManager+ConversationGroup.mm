#include "api/objc/V2KEVManager+ConversationGroup.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/V2KEVManager+DoruUsage.h"
#include "api/objc/convert/KEVConvert+Conversation.h"
#include "api/objc/operation/KEVObjectResult.h"
#include "core/engine/im_engine.h"
#include "core/model/enums/doru_types.h"

namespace {

using OperationResults = std::vector<im::ConversationOperationResult>;

// The keys of the conversation IDs in enumeration order (nil or another
// class than an array gives none; the engine refuses an empty list).
std::vector<im::ConversationKey> KeysOf(NSArray* conversationIDList) {
  std::vector<im::ConversationKey> keys;
  if (!KEVIsArray(conversationIDList)) return keys;
  for (id conversation_id in conversationIDList) keys.push_back([KEVConvert conversationKeyForID:conversation_id]);
  return keys;
}

auto GroupingResult(V2KEVConversationOperationResultListSucc succ, V2KEVFail fail) {
  return KEVObjectResult(succ, fail, [](const OperationResults& results) {
    return [KEVConvert convertToOCConversationOperationResult:&results];
  });
}

}  // namespace

@implementation V2KEVManager (ConversationGroup)

- (void)createConversationGroup:(NSString*)groupName
             conversationIDList:(NSArray*)conversationIDList
                           succ:(V2KEVConversationOperationResultListSucc)succ
                           fail:(V2KEVFail)fail {
  [self reportDoruComponentUsage:im::kDoruComponentConversationGroups];
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  im::IMEngine::GetInstance()->CreateConversationGroup([KEVConvert convertToNativeString:groupName],
                                                       KeysOf(conversationIDList), GroupingResult(succ, fail));
}

- (void)getConversationGroupList:(V2KEVConversationGroupListSucc)succ fail:(V2KEVFail)fail {
  im::IMEngine::GetInstance()->GetConversationGroupList(
      KEVObjectResult(succ, fail, [](const std::vector<std::string>& names) {
        NSMutableArray* list = [NSMutableArray arrayWithCapacity:names.size()];
        for (const std::string& name : names) {
          NSString* text = [KEVConvert convertToOCString:name];
          if (text != nil) [list addObject:text];
        }
        return [[list copy] autorelease];
      }));
}

- (void)deleteConversationGroup:(NSString*)groupName succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  im::IMEngine::GetInstance()->DeleteConversationGroup([KEVConvert convertToNativeString:groupName],
                                                       KEVResultCallback(succ, fail));
}

- (void)renameConversationGroup:(NSString*)oldName
                        newName:(NSString*)newName
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(oldName)) return KEVFailNow(fail, kKEVInvalidParam, @"oldName is invalid");
  if (!KEVIsNonEmptyString(newName)) return KEVFailNow(fail, kKEVInvalidParam, @"newName is invalid");
  im::IMEngine::GetInstance()->RenameConversationGroup([KEVConvert convertToNativeString:oldName],
                                                       [KEVConvert convertToNativeString:newName],
                                                       KEVResultCallback(succ, fail));
}

- (void)addConversationsToGroup:(NSString*)groupName
             conversationIDList:(NSArray*)conversationIDList
                           succ:(V2KEVConversationOperationResultListSucc)succ
                           fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  if (!KEVIsConversationIDList(conversationIDList)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList is invalid");
  }
  im::IMEngine::GetInstance()->AddConversationsToGroup([KEVConvert convertToNativeString:groupName],
                                                       KeysOf(conversationIDList), GroupingResult(succ, fail));
}

- (void)deleteConversationsFromGroup:(NSString*)groupName
                  conversationIDList:(NSArray*)conversationIDList
                                succ:(V2KEVConversationOperationResultListSucc)succ
                                fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kKEVInvalidParam, @"groupName is invalid");
  if (!KEVIsConversationIDList(conversationIDList)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"conversationIDList is invalid");
  }
  im::IMEngine::GetInstance()->DeleteConversationsFromGroup([KEVConvert convertToNativeString:groupName],
                                                            KeysOf(conversationIDList), GroupingResult(succ, fail));
}

@end
