// Module utilities: free functions that every module uses: the logged-in
// user's IDs and login state, ID validity, the network state, conversation
// keys and IDs of messages, message times and the flag word sent to the
// server, the conversion of messages and conversations between tiny IDs and
// user IDs, copying local-only state onto a message fetched again from the
// server, message identity and order, and the community and topic ID forms.
//
// No state of their own. The self-ID functions read the login status (key
// 2003 of the RuntimeInfoStore, written by the login module) and the current
// login ticket of SystemConfig, and may be called on any thread. The
// conversions start on the logic thread and complete there (through the ID
// converter); the messages are shared and are changed in place before the
// callback runs.
#ifndef NEROVA_CORE_ENGINE_UTIL_MODULE_UTIL_H_
#define NEROVA_CORE_ENGINE_UTIL_MODULE_UTIL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/ticket/login_user_ticket.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/conversation_change/conversation_item.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/user/user_info.h"
#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"

using MessageList = std::vector<std::shared_ptr<im::Message>>;
using MessageListCallback = base::OnceCallback<void(const MessageList& messages)>;
using ConversationItemList = std::vector<std::shared_ptr<im::ConversationItem>>;
using ConversationItemListCallback = base::OnceCallback<void(const ConversationItemList& items)>;

// Login status values of RuntimeInfoStore key 2003.
inline constexpr uint32_t kLoginStatusLogined = 1;
inline constexpr uint32_t kLoginStatusLogining = 2;
inline constexpr uint32_t kLoginStatusUnLogined = 3;
inline constexpr uint32_t kLoginStatusLogouting = 4;
inline constexpr uint32_t kRuntimeKeyLoginStatus = 2003;
inline constexpr uint32_t kRuntimeKeyCustomStatus = 3001;

// Community group IDs begin with this; a topic ID is a community group ID
// followed by kTopicIDSeparator and a suffix.
inline constexpr char kCommunityGroupIDPrefix[] = "@QRV#_";
inline constexpr char kTopicIDSeparator[] = "@TOPIC#_";

// ---- The logged-in user ----

// The login status the login module last stored (1 logined, 2 logining,
// 3 logged out, 4 logging out; 0 before any login).
uint32_t GetSelfLoginStatus();
// The user's own custom status text (empty when none).
std::string GetSelfCustomStatus();
// True while a session exists: logged in, logging in or logging out. After
// a logout, a kick-out or before the first login this is false, whatever
// ticket the configuration still holds.
bool IsSelfLoginActive();
// The current login ticket while a session exists; null otherwise, and null
// for the empty ticket an ended session leaves. The configuration's fallback
// to the newest stored ticket is never taken: before the first login of a
// run there is no ticket. Logs "get login ticket failed" at level 6 when
// null.
base::scoped_refptr<LoginUserTicket> GetSelfLoginTicket();
// The tiny ID of the current login ticket; 0 (and the log) without one.
uint64_t GetSelfTinyID();
// The user ID of the current login ticket; empty (and the log) without one.
std::string GetSelfUserID();
// A copy of the login user's profile kept by SystemConfig; an empty profile
// while no session exists.
im::UserInfo GetSelfUserInfo();

// ---- IDs and network ----

// Not empty.
bool IsValidUserID(const std::string& user_id);
// Above 9999.
bool IsValidTinyID(uint64_t tiny_id);
// The long connection is connected.
bool IsNetworkConnected();

// ---- Conversations ----

im::ConversationKey MakeConversationKey(int32_t conversation_type, const std::string& conversation_id);
// Type 1 for a C2C message, 2 otherwise, with GetConversationIDOfMessage; a
// null message gives an empty key.
im::ConversationKey GetConversationKeyOfMessage(const im::Message* message);
// C2C: the receiver when the user sent the message, else the sender; group:
// the group ID; other types or null: empty.
std::string GetConversationIDOfMessage(const im::Message* message);
im::ConversationKey GetConversationKeyOfMessageKey(const im::MessageKey& key);
std::string GetConversationIDOfMessageKey(const im::MessageKey& key);
// The item's type; C2C takes its user ID, any other type its group ID.
im::ConversationKey GetConversationKeyOfItem(const im::ConversationItem& item);
// 1 for a group conversation (type 2), 2 for every other type: the
// conversation type of file-upload requests.
uint32_t GetUploadConversationType(int32_t conversation_type);
// The keys' text forms joined with ", ".
std::string ConversationKeyListToString(const std::vector<im::ConversationKey>& keys);

// ---- Message times, flags, identity and order ----

// server_time when not 0, else client_time; null gives 0.
uint64_t GetMessageTime(const im::Message* message);
uint64_t GetMessageKeyTime(const im::MessageKey* key);
uint64_t GetMessageKeyTimeOf(const im::MessageKey& key);
// Bits: 1 excluded from the last message, 2 excluded from the unread count,
// 4 needs a read receipt, 16 supports extensions, 32 excluded from content
// moderation (8 is never set).
uint32_t GetMessageFlag(const im::Message& message);
// Both null: true; one null: false; else same sender user ID, receiver user
// ID, group ID, sequence and random.
bool IsSameMessage(const im::Message* a, const im::Message* b);
// True when |a| is ordered after |b|: a null |a| never is, a null |b| always
// is. Two group messages less than 5 s apart are ordered by sequence first;
// everything else by time, then, for two messages of one sender, sequence.
// Messages of two senders with the same time are not ordered either way (a
// C2C sequence belongs to its sender), so neither is newer.
bool IsMessageNewer(const im::Message* a, const im::Message* b);
// Both null: true; one null: false; else the same message (IsSameMessage),
// the same text and the same edit time.
bool IsSameDraftMessage(const im::DraftMessage* a, const im::DraftMessage* b);

// ---- Community and topic IDs ----

bool IsCommunityGroupID(const std::string& group_id);
// A community group ID that contains "@TOPIC#_".
bool IsTopicID(const std::string& id);
// The part before the first "@TOPIC#_"; empty when there is none.
std::string GetCommunityIDFromTopicID(const std::string& topic_id);

// ---- Conversions (logic thread) ----

// Fills every user ID of the messages from its tiny ID: first from the
// tiny-ID maps the messages carry (emptied on the way), then through the ID
// converter for the rest. A tiny ID that is not converted, or that is below
// 10000, leaves an empty user ID. |callback| runs exactly once, with the
// same list; a null callback does nothing.
void ConvertMessageTinyIDToUserID(const MessageList& messages, MessageListCallback callback);
// Fills every tiny ID of the messages from its user ID through the ID
// converter (0 when not converted). The revoker and the at-mention list are
// left alone. |callback| runs exactly once; a null callback does nothing.
void ConvertMessageUserIDToTinyID(const MessageList& messages, MessageListCallback callback);
// Sets each item's user ID from its tiny ID (empty when not converted).
// |callback| runs exactly once; a null callback does nothing.
void ConvertConversationTinyIDToUserID(const ConversationItemList& items, ConversationItemListCallback callback);

// Copies the local-only state of |stored| (receipt state, local custom data,
// local file paths of media elements) onto |fetched|, the same message
// fetched again from the server.
void CopyLocalMessageData(const im::Message& stored, im::Message* fetched);

#endif  // NEROVA_CORE_ENGINE_UTIL_MODULE_UTIL_H_
