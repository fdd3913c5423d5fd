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

constexpr int kInvalidParam = 6017;

using OperationResults = std::vector<im::ConversationOperationResult>;

// The keys of the conversation IDs in enumeration order (nil or another
// class than an array gives none; the engine refuses an empty list).
std::vector<im::ConversationKey> KeysOf(NSArray* conversationIDList) {
  std::vector<im::ConversationKey> keys;
  if (!KEVIsArray(conversationIDList)) return keys;
  for (id conversation_id in conversationIDList) keys.push_back([KEVConvert conversationKeyForID:conversation_id]);
  return keys;
}

// Every element a non-empty string (an empty array passes).
bool IsConversationIDList(id list) {
  if (list == nil) return true;
  if (!KEVIsArray(list)) return false;
  for (id element in (NSArray*)list) {
    if (!KEVIsNonEmptyString(element)) return false;
  }
  return true;
}

auto OperationResult(V2KEVConversationOperationResultListSucc succ, V2KEVFail fail) {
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
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kInvalidParam, @"groupName is invalid");
  im::IMEngine::GetInstance()->CreateConversationGroup([KEVConvert convertToNativeString:groupName],
                                                       KeysOf(conversationIDList), OperationResult(succ, fail));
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
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kInvalidParam, @"groupName is invalid");
  im::IMEngine::GetInstance()->DeleteConversationGroup([KEVConvert convertToNativeString:groupName],
                                                       KEVResultCallback(succ, fail));
}

- (void)renameConversationGroup:(NSString*)oldName
                        newName:(NSString*)newName
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(oldName)) return KEVFailNow(fail, kInvalidParam, @"oldName is invalid");
  if (!KEVIsNonEmptyString(newName)) return KEVFailNow(fail, kInvalidParam, @"newName is invalid");
  im::IMEngine::GetInstance()->RenameConversationGroup([KEVConvert convertToNativeString:oldName],
                                                       [KEVConvert convertToNativeString:newName],
                                                       KEVResultCallback(succ, fail));
}

- (void)addConversationsToGroup:(NSString*)groupName
             conversationIDList:(NSArray*)conversationIDList
                           succ:(V2KEVConversationOperationResultListSucc)succ
                           fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kInvalidParam, @"groupName is invalid");
  if (!IsConversationIDList(conversationIDList)) {
    return KEVFailNow(fail, kInvalidParam, @"conversationIDList is invalid");
  }
  im::IMEngine::GetInstance()->AddConversationsToGroup([KEVConvert convertToNativeString:groupName],
                                                       KeysOf(conversationIDList), OperationResult(succ, fail));
}

- (void)deleteConversationsFromGroup:(NSString*)groupName
                  conversationIDList:(NSArray*)conversationIDList
                                succ:(V2KEVConversationOperationResultListSucc)succ
                                fail:(V2KEVFail)fail {
  if (!KEVIsNonEmptyString(groupName)) return KEVFailNow(fail, kInvalidParam, @"groupName is invalid");
  if (!IsConversationIDList(conversationIDList)) {
    return KEVFailNow(fail, kInvalidParam, @"conversationIDList is invalid");
  }
  im::IMEngine::GetInstance()->DeleteConversationsFromGroup([KEVConvert convertToNativeString:groupName],
                                                            KeysOf(conversationIDList), OperationResult(succ, fail));
}

@end
