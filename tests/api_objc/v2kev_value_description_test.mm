// The description of the public value classes: "<Class>:<name:value, ...>"
// over every property the class itself declares, in declaration order, nil
// values as "(null)" and BOOLs as 0 or 1; and the setters of the group
// change classes, which write through to their holders.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/objc/holder/KEVGroupChangeInfo.h"
#include "api/objc/holder/KEVGroupMemberChangeInfo.h"
#include "api/objc/value/V2KEVConversation.h"
#include "api/objc/value/V2KEVConversationListFilter.h"
#include "api/objc/value/V2KEVConversationOperationResult.h"
#include "api/objc/value/V2KEVCustomElem.h"
#include "api/objc/value/V2KEVFaceElem.h"
#include "api/objc/value/V2KEVFileElem.h"
#include "api/objc/value/V2KEVGroupAtInfo.h"
#include "api/objc/value/V2KEVGroupChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberFullInfo.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVGroupTipsElem.h"
#include "api/objc/value/V2KEVImage.h"
#include "api/objc/value/V2KEVImageElem.h"
#include "api/objc/value/V2KEVLocationElem.h"
#include "api/objc/value/V2KEVMergerElem.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageExtensionResult.h"
#include "api/objc/value/V2KEVMessageReaction.h"
#include "api/objc/value/V2KEVMessageReactionChangeInfo.h"
#include "api/objc/value/V2KEVMessageReactionResult.h"
#include "api/objc/value/V2KEVMessageReceipt.h"
#include "api/objc/value/V2KEVOfflinePushInfo.h"
#include "api/objc/value/V2KEVSoundElem.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "api/objc/value/V2KEVUserStatus.h"
#include "api/objc/value/V2KEVVideoElem.h"

namespace {

std::string Describe(id object) { return [[object description] UTF8String]; }

// Checks that |text| is "<name>:<...>" listing exactly |names| in order.
void ExpectLists(const std::string& text, const char* name, const std::vector<std::string>& names) {
  const std::string head = std::string(name) + ":<";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  ASSERT_EQ(text.back(), '>') << text;
  size_t at = head.size();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string part = (i == 0 ? "" : ", ") + names[i] + ":";
    ASSERT_EQ(text.compare(at, part.size(), part), 0) << name << " expects " << part << " at " << at << ": " << text;
    at += part.size();
    // The value runs to the next name (values here hold no ", <name>:").
    if (i + 1 < names.size()) {
      at = text.find(", " + names[i + 1] + ":", at);
      ASSERT_NE(at, std::string::npos) << text;
    }
  }
}

TEST(V2KEVValueDescriptionTest, EveryValueClassListsTheFieldsItDeclares) {
  struct Case {
    Class cls;
    const char* name;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {[V2KEVUserInfo class], "V2KEVUserInfo", {"userID", "nickName", "faceURL"}},
      {[V2KEVUserFullInfo class],
       "V2KEVUserFullInfo",
       {"selfSignature", "gender", "role", "level", "allowType", "customInfo", "birthday"}},
      {[V2KEVGroupMemberInfo class], "V2KEVGroupMemberInfo", {"userID", "nickName", "friendRemark", "nameCard", "faceURL"}},
      {[V2KEVGroupMemberFullInfo class],
       "V2KEVGroupMemberFullInfo",
       {"role", "muteUntil", "joinTime", "customInfo", "isOnline"}},
      {[V2KEVUserStatus class], "V2KEVUserStatus", {"userID", "statusType", "customStatus"}},
      {[V2KEVMessage class],
       "V2KEVMessage",
       {"msgID",
        "timestamp",
        "sender",
        "nickName",
        "friendRemark",
        "nameCard",
        "faceURL",
        "groupID",
        "userID",
        "seq",
        "random",
        "status",
        "isSelf",
        "isRead",
        "isPeerRead",
        "needReadReceipt",
        "supportMessageExtension",
        "isBroadcastMessage",
        "priority",
        "groupAtUserList",
        "elemType",
        "textElem",
        "customElem",
        "imageElem",
        "soundElem",
        "videoElem",
        "fileElem",
        "locationElem",
        "faceElem",
        "groupTipsElem",
        "mergerElem",
        "localCustomData",
        "localCustomInt",
        "cloudCustomData",
        "isExcludedFromUnreadCount",
        "isExcludedFromLastMessage",
        "isExcludedFromContentModeration",
        "hasRiskContent",
        "offlinePushInfo",
        "revokerInfo",
        "revokeReason"}},
      {[V2KEVTextElem class], "V2KEVTextElem", {"text"}},
      {[V2KEVCustomElem class], "V2KEVCustomElem", {"data", "desc", "extension"}},
      {[V2KEVImageElem class], "V2KEVImageElem", {"path", "imageList"}},
      {[V2KEVSoundElem class], "V2KEVSoundElem", {"path", "uuid", "dataSize", "duration"}},
      {[V2KEVVideoElem class],
       "V2KEVVideoElem",
       {"videoPath", "snapshotPath", "videoUUID", "videoType", "snapshotUUID", "videoSize", "duration", "snapshotSize",
        "snapshotWidth", "snapshotHeight"}},
      {[V2KEVFileElem class], "V2KEVFileElem", {"path", "uuid", "filename", "fileSize"}},
      {[V2KEVLocationElem class], "V2KEVLocationElem", {"desc", "longitude", "latitude"}},
      {[V2KEVFaceElem class], "V2KEVFaceElem", {"index", "data"}},
      {[V2KEVMergerElem class], "V2KEVMergerElem", {"layersOverLimit", "title", "abstractList"}},
      {[V2KEVGroupTipsElem class],
       "V2KEVGroupTipsElem",
       {"groupID", "type", "opMember", "memberList", "groupChangeInfoList", "memberChangeInfoList", "memberCount"}},
      {[V2KEVImage class], "V2KEVImage", {"uuid", "type", "size", "width", "height", "url"}},
      {[V2KEVGroupChangeInfo class], "V2KEVGroupChangeInfo", {"type", "value", "key", "boolValue", "intValue"}},
      {[V2KEVGroupMemberChangeInfo class], "V2KEVGroupMemberChangeInfo", {"userID", "muteTime"}},
      {[V2KEVOfflinePushInfo class],
       "V2KEVOfflinePushInfo",
       {"title", "desc", "ext", "iOSSound", "AndroidSound", "AndroidOPPOChannelID", "AndroidFCMChannelID",
        "AndroidXiaoMiChannelID", "AndroidVIVOCategory", "AndroidHuaWeiCategory", "disablePush", "ignoreIOSBadge",
        "iOSPushType", "AndroidVIVOClassification"}},
      {[V2KEVMessageReceipt class],
       "V2KEVMessageReceipt",
       {"msgID", "userID", "isPeerRead", "timestamp", "groupID", "readCount", "unreadCount"}},
      {[V2KEVMessageExtension class], "V2KEVMessageExtension", {"extensionKey", "extensionValue"}},
      {[V2KEVMessageExtensionResult class], "V2KEVMessageExtensionResult", {"resultCode", "resultInfo", "extension"}},
      {[V2KEVMessageReaction class], "V2KEVMessageReaction", {"reactionID", "totalUserCount", "partialUserList"}},
      {[V2KEVMessageReactionResult class],
       "V2KEVMessageReactionResult",
       {"resultCode", "resultInfo", "msgID", "reactionList"}},
      {[V2KEVMessageReactionChangeInfo class], "V2KEVMessageReactionChangeInfo", {"msgID", "reactionList"}},
      {[V2KEVConversation class],
       "V2KEVConversation",
       {"type", "conversationID", "userID", "groupID", "groupType", "showName", "faceUrl", "unreadCount", "recvOpt",
        "lastMessage", "groupAtInfolist", "draftText", "draftTimestamp", "isPinned", "orderKey", "markList",
        "customData", "conversationGroupList", "c2cReadTimestamp", "groupReadSequence"}},
      {[V2KEVGroupAtInfo class], "V2KEVGroupAtInfo", {"seq", "atType"}},
      {[V2KEVConversationListFilter class],
       "V2KEVConversationListFilter",
       {"type", "conversationGroup", "markType", "hasUnreadCount", "hasGroupAtInfo"}},
      {[V2KEVConversationOperationResult class],
       "V2KEVConversationOperationResult",
       {"conversationID", "resultCode", "resultInfo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain init: wrappers without an init of their own keep no holder.
    id object = [[[c.cls alloc] init] autorelease];
    ExpectLists(Describe(object), c.name, c.names);
  }
}

TEST(V2KEVValueDescriptionTest, ValuesNilsAndBooleansAsText) {
  V2KEVConversationListFilter* filter = [[[V2KEVConversationListFilter alloc] init] autorelease];
  EXPECT_EQ(Describe(filter),
            "V2KEVConversationListFilter:<type:0, conversationGroup:(null), markType:0, hasUnreadCount:0, "
            "hasGroupAtInfo:0>");
  [filter setConversationGroup:@"work"];
  [filter setHasUnreadCount:YES];
  const std::string text = Describe(filter);
  EXPECT_NE(text.find("conversationGroup:work"), std::string::npos) << text;
  EXPECT_NE(text.find("hasUnreadCount:1"), std::string::npos) << text;

  V2KEVTextElem* elem = [[[V2KEVTextElem alloc] init] autorelease];
  [elem setText:@"hi"];
  EXPECT_EQ(Describe(elem), "V2KEVTextElem:<text:hi>");
}

TEST(V2KEVValueDescriptionTest, GroupChangeSettersWriteTheHolder) {
  V2KEVGroupChangeInfo* change = [[[V2KEVGroupChangeInfo alloc] init] autorelease];
  [change setType:7];
  [change setKey:@"k"];
  [change setValue:@"v"];
  [change setBoolValue:YES];
  [change setIntValue:42];
  KEVGroupChangeInfo* holder = [change getGroupChangeInfo];
  EXPECT_EQ([holder nativeType], 7);
  EXPECT_TRUE([[holder key] isEqualToString:@"k"]);
  EXPECT_TRUE([[holder value] isEqualToString:@"v"]);
  EXPECT_TRUE([holder boolValue]);
  EXPECT_EQ([holder intValue], 42u);
  EXPECT_EQ(Describe(change), "V2KEVGroupChangeInfo:<type:7, value:v, key:k, boolValue:1, intValue:42>");
  // Another wrapper of the same holder sees the change.
  V2KEVGroupChangeInfo* other = [[[V2KEVGroupChangeInfo alloc] initWithGroupChangeInfo:holder] autorelease];
  EXPECT_EQ([other type], 7);

  V2KEVGroupMemberChangeInfo* member = [[[V2KEVGroupMemberChangeInfo alloc] init] autorelease];
  [member setUserID:@"bob"];
  [member setMuteTime:600];
  EXPECT_TRUE([[[member getGroupMemberChangeInfo] userID] isEqualToString:@"bob"]);
  EXPECT_EQ([[member getGroupMemberChangeInfo] muteTime], 600u);
  EXPECT_EQ(Describe(member), "V2KEVGroupMemberChangeInfo:<userID:bob, muteTime:600>");
}

}  // namespace
