// The table "message" of the user's message database as the message storage
// sees it: the column names, the status values it stores and the flag bits
// of its "flag" column. The table itself is created and upgraded by the
// database schema; these constants are the only place its names are
// written down on the messaging side.
//
// Constants only; usable on any thread.
#ifndef NEROVA_CORE_MESSAGE_STORE_MESSAGE_TABLE_H_
#define NEROVA_CORE_MESSAGE_STORE_MESSAGE_TABLE_H_

#include <cstdint>

namespace message_table {

inline constexpr char kTable[] = "message";

inline constexpr char kType[] = "type";
inline constexpr char kSid[] = "sid";
inline constexpr char kTime[] = "time";
inline constexpr char kIsSelf[] = "is_self";
inline constexpr char kIsRead[] = "is_read";
inline constexpr char kStatus[] = "status";
inline constexpr char kSeq[] = "seq";
inline constexpr char kRand[] = "rand";
inline constexpr char kFlag[] = "flag";
inline constexpr char kSender[] = "sender";
inline constexpr char kContent[] = "content";
inline constexpr char kClientTime[] = "client_time";
inline constexpr char kElementTypes[] = "element_types";
inline constexpr char kElementDescriptions[] = "element_descriptions";
inline constexpr char kReadReceipt[] = "read_receipt";
inline constexpr char kReadMembers[] = "read_members";
inline constexpr char kExtensionSequence[] = "extension_sequence";
inline constexpr char kExtensionContent[] = "extension_content";
inline constexpr char kReactionContent[] = "reaction_content";

// Message status values as the table stores them.
inline constexpr int32_t kStatusSending = 1;
inline constexpr int32_t kStatusSuccess = 2;
inline constexpr int32_t kStatusSendFailed = 3;
inline constexpr int32_t kStatusDeleted = 4;
inline constexpr int32_t kStatusLocalImported = 5;
inline constexpr int32_t kStatusRevoked = 6;
// Stored for a conversation's last message, and for a message whose row
// was written but whose announcement a session end cut; read back as 2 and
// 6.
inline constexpr int32_t kStatusNeedNotified = 7;
inline constexpr int32_t kStatusRevokedNeedNotified = 8;

// Bits of the "flag" column.
inline constexpr uint64_t kFlagExcludedFromLastMessage = 1;
inline constexpr uint64_t kFlagExcludedFromUnreadCount = 2;
inline constexpr uint64_t kFlagNeedReadReceipt = 4;
inline constexpr uint64_t kFlagHasSentReceipt = 8;
inline constexpr uint64_t kFlagSupportMessageExtension = 16;
inline constexpr uint64_t kFlagExcludedFromContentModeration = 32;

// Message types.
inline constexpr int32_t kTypeC2C = 1;
inline constexpr int32_t kTypeGroup = 2;

}  // namespace message_table

#endif  // NEROVA_CORE_MESSAGE_STORE_MESSAGE_TABLE_H_
