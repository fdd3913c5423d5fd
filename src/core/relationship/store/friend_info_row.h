// FriendInfoRow: how a user's record maps onto a row of the table
// "userinfo": record to row and back, the three blob columns (custom
// profile fields, custom friend fields, friend groups) and the columns that
// a list of profile items changes.
//
// Custom-field blob: empty when both maps are; else 1 repeated {1 tag,
// 2 uint64} then 2 repeated {1 tag, 2 text}, each in tag order. Friend-group
// blob: empty for no group; else 1 repeated name, in ascending order.
//
// Stateless free functions; any thread.
#ifndef NEROVA_CORE_RELATIONSHIP_STORE_FRIEND_INFO_ROW_H_
#define NEROVA_CORE_RELATIONSHIP_STORE_FRIEND_INFO_ROW_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info_item.h"

namespace friend_info_row {

inline constexpr char kUserID[] = "user_id";
inline constexpr char kTinyID[] = "tiny_id";
inline constexpr char kNickName[] = "nick_name";
inline constexpr char kFaceURL[] = "face_url";
inline constexpr char kGender[] = "gender";
inline constexpr char kBirthday[] = "birthday";
inline constexpr char kLanguage[] = "language";
inline constexpr char kLocation[] = "location";
inline constexpr char kSignature[] = "signature";
inline constexpr char kLevel[] = "level";
inline constexpr char kRole[] = "role";
inline constexpr char kAllowType[] = "allow_type";
inline constexpr char kRelationType[] = "relation_type";
inline constexpr char kRemark[] = "remark";
inline constexpr char kAddTime[] = "add_time";
inline constexpr char kAddSource[] = "add_source";
inline constexpr char kAddWording[] = "add_wording";
inline constexpr char kStandardSequence[] = "standard_sequence";
inline constexpr char kCustomSequence[] = "custom_sequence";
inline constexpr char kFriendGroups[] = "friend_groups";
inline constexpr char kCustomUserInfo[] = "custom_user_info";
inline constexpr char kCustomFriendInfo[] = "custom_friend_info";
inline constexpr char kLastUpdateTime[] = "last_update_time";

inline constexpr size_t kMaxBlobSize = 10240;

base::Value::BlobStorage EncodeCustomInfo(const std::map<std::string, uint64_t>& numbers,
                                          const std::map<std::string, std::string>& strings);
// False (and "decode buffer failed" logged) when the bytes do not parse.
bool DecodeCustomInfo(const base::Value::BlobStorage& blob, std::map<std::string, uint64_t>* numbers,
                      std::map<std::string, std::string>* strings);
base::Value::BlobStorage EncodeFriendGroups(const std::set<std::string>& groups);
bool DecodeFriendGroups(const base::Value::BlobStorage& blob, std::set<std::string>* groups);

// Every column but "id".
base::Value ToRow(const im::FriendInfo& info);
// Nothing for a row without user ID and tiny ID.
std::optional<im::FriendInfo> FromRow(const base::Value& row);
// The columns that |items| change, later items winning; a blob column is
// built from this call's items alone. An empty dictionary when no item
// names a column.
base::Value ItemsToColumns(const std::vector<im::UserInfoItem>& items);

}  // namespace friend_info_row

#endif  // NEROVA_CORE_RELATIONSHIP_STORE_FRIEND_INFO_ROW_H_
