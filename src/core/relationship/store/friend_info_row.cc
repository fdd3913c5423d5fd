/*
 * Moves a friend's data between three shapes: the FriendInfo struct, a database row held as a
 * dictionary, and the tagged items of an update. ToRow and FromRow are a pair over the same
 * columns, so a column added to one belongs in the other as well. Group names and custom fields
 * are packed into BLOB columns by the Encode functions and unpacked by the Decode ones, an empty
 * blob standing for no entries. ItemsToColumns sets only the columns that its items name.
 */
#include "core/relationship/store/friend_info_row.h"

#include <memory>
#include <type_traits>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace friend_info_row {

namespace {

// The size test only logs: a message over kMaxBlobSize is still encoded whole. A failed write
// gives an empty blob, which the decoders read as no entries.
base::Value::BlobStorage Bytes(const PbFieldWriter& writer) {
  const uint32_t size = writer.ByteSize();
  if (size == 0 || size > kMaxBlobSize) NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
  base::Value::BlobStorage blob(size);
  if (size != 0 && !writer.SerializeToArray(blob.data())) {
    NEROVA_LOG(kLogError, "encode buffer failed");
    blob.clear();
  }
  return blob;
}

std::unique_ptr<PbFieldReader> Parse(const base::Value::BlobStorage& blob) {
  auto reader = std::make_unique<PbFieldReader>();
  if (!reader->ParseFromArray(blob.data(), blob.size())) {
    NEROVA_LOG(kLogError, "decode buffer failed");
    return nullptr;
  }
  return reader;
}

// A missing column and one of another type look the same to the caller, which then leaves its
// field alone.
std::optional<uint64_t> Integer(const base::Value& row, const char* column) {
  const base::Value* value = row.FindKey(column);
  if (value == nullptr || !value->is_integer()) return std::nullopt;
  return value->GetUint64();
}

// The pointer refers to the string inside |row|, so it is good only while the row lives and is not
// changed.
const std::string* Text(const base::Value& row, const char* column) {
  const base::Value* value = row.FindKey(column);
  return value != nullptr && value->is_string() ? &value->GetString() : nullptr;
}

// BLOB columns come back as bytes; a text value is taken as its bytes.
std::optional<base::Value::BlobStorage> Blob(const base::Value& row, const char* column) {
  const base::Value* value = row.FindKey(column);
  if (value == nullptr) return std::nullopt;
  if (value->is_blob()) return value->GetBlob();
  if (value->is_string()) return base::Value::BlobStorage(value->GetString().begin(), value->GetString().end());
  return std::nullopt;
}

void SetBlob(base::Value* row, const char* column, base::Value::BlobStorage blob) {
  row->SetKey(column, base::Value(std::move(blob)));
}

// Unknown or empty text gives 0 rather than an error, so the column is still written; AllowTypeOf
// does the same.
int32_t GenderOf(const std::string& text) {
  if (text == "Gender_Type_Female") return 2;
  if (text == "Gender_Type_Male") return 1;
  return 0;
}

int32_t AllowTypeOf(const std::string& text) {
  if (text == "AllowType_Type_NeedConfirm") return 1;
  if (text == "AllowType_Type_DenyAny") return 2;
  return 0;
}

// The value type picks the map, not the tag. An item of another type is dropped, and a tag
// repeated with the same type keeps the later value.
void AddCustom(const im::UserInfoItem& item, std::map<std::string, uint64_t>* numbers,
               std::map<std::string, std::string>* strings) {
  if (item.value_type == im::UserInfoItem::kValueTypeString) {
    (*strings)[item.tag] = item.string_value;
  } else if (item.value_type == im::UserInfoItem::kValueTypeNumber) {
    (*numbers)[item.tag] = item.number_value;
  }
}

}  // namespace

base::Value::BlobStorage EncodeCustomInfo(const std::map<std::string, uint64_t>& numbers,
                                          const std::map<std::string, std::string>& strings) {
  // Returns before Bytes, which would log an empty message as an error.
  if (numbers.empty() && strings.empty()) return {};
  PbFieldWriter writer;
  // Numbers go to repeated field 1 and strings to repeated field 2; inside an entry, field 1 is
  // the tag and field 2 the value. So {"a": 5} becomes 1:{1:"a", 2:5}. DecodeCustomInfo reads by
  // these numbers, so changing them makes stored blobs unreadable.
  for (const auto& [tag, value] : numbers) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(1);
    entry->AddString(1, tag);
    entry->AddUint64(2, value);
  }
  for (const auto& [tag, value] : strings) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(2);
    entry->AddString(1, tag);
    entry->AddString(2, value);
  }
  return Bytes(writer);
}

// Adds to the maps without clearing them. emplace keeps a value already there, so the first entry
// of a repeated tag wins. On false nothing has been added.
bool DecodeCustomInfo(const base::Value::BlobStorage& blob, std::map<std::string, uint64_t>* numbers,
                      std::map<std::string, std::string>* strings) {
  if (blob.empty()) return true;
  std::unique_ptr<PbFieldReader> reader = Parse(blob);
  if (reader == nullptr) return false;
  const int number_count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < number_count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry != nullptr) numbers->emplace(entry->GetString(1), entry->GetUint64(2));
  }
  const int string_count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < string_count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (entry != nullptr) strings->emplace(entry->GetString(1), entry->GetString(2));
  }
  return true;
}

base::Value::BlobStorage EncodeFriendGroups(const std::set<std::string>& groups) {
  if (groups.empty()) return {};
  PbFieldWriter writer;
  // The set is sorted, so equal groups are written in the same order however they were collected.
  for (const std::string& name : groups) writer.AddString(1, name);
  return Bytes(writer);
}

bool DecodeFriendGroups(const base::Value::BlobStorage& blob, std::set<std::string>* groups) {
  if (blob.empty()) return true;
  std::unique_ptr<PbFieldReader> reader = Parse(blob);
  if (reader == nullptr) return false;
  const uint32_t count = reader->GetRepeatedStringSize(1);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string& name = reader->GetRepeatedString(1, i);
    // Empty names are left out, so a stored {"", "a"} comes back as {"a"}.
    if (!name.empty()) groups->insert(name);
  }
  return true;
}

// Empty and zero fields get their columns too, so the row describes the whole friend.
base::Value ToRow(const im::FriendInfo& info) {
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetStringKey(kUserID, info.user_id);
  row.SetUint64Key(kTinyID, info.tiny_id);
  row.SetStringKey(kNickName, info.nick_name);
  row.SetStringKey(kFaceURL, info.face_url);
  row.SetIntKey(kGender, info.gender);
  row.SetUint32Key(kBirthday, info.birthday);
  row.SetUint32Key(kLanguage, info.language);
  row.SetStringKey(kLocation, info.location);
  row.SetStringKey(kSignature, info.signature);
  row.SetUint32Key(kLevel, info.level);
  row.SetUint32Key(kRole, info.role);
  row.SetIntKey(kAllowType, info.allow_type);
  row.SetIntKey(kRelationType, info.relation_type);
  row.SetStringKey(kRemark, info.remark);
  row.SetUint64Key(kAddTime, info.add_time);
  row.SetStringKey(kAddSource, info.add_source);
  row.SetStringKey(kAddWording, info.add_wording);
  row.SetUint64Key(kStandardSequence, info.standard_sequence);
  row.SetUint64Key(kCustomSequence, info.custom_sequence);
  SetBlob(&row, kFriendGroups, EncodeFriendGroups(info.friend_groups));
  SetBlob(&row, kCustomUserInfo, EncodeCustomInfo(info.custom_info_number, info.custom_info_string));
  SetBlob(&row, kCustomFriendInfo,
          EncodeCustomInfo(info.friend_custom_info_number, info.friend_custom_info_string));
  row.SetUint64Key(kLastUpdateTime, info.last_update_time);
  return row;
}

std::optional<im::FriendInfo> FromRow(const base::Value& row) {
  if (!row.is_dict()) return std::nullopt;
  im::FriendInfo info;
  auto text = [&row](const char* column, std::string* field) {
    if (const std::string* value = Text(row, column)) *field = *value;
  };
  // Reads a uint64 and casts it to the type |field| points to, so one lambda serves signed and
  // unsigned fields of different widths.
  auto integer = [&row](const char* column, auto* field) {
    if (std::optional<uint64_t> value = Integer(row, column)) {
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(*value);
    }
  };
  text(kUserID, &info.user_id);
  integer(kTinyID, &info.tiny_id);
  text(kNickName, &info.nick_name);
  text(kFaceURL, &info.face_url);
  integer(kGender, &info.gender);
  integer(kBirthday, &info.birthday);
  integer(kLanguage, &info.language);
  text(kLocation, &info.location);
  text(kSignature, &info.signature);
  integer(kLevel, &info.level);
  integer(kRole, &info.role);
  integer(kAllowType, &info.allow_type);
  integer(kRelationType, &info.relation_type);
  text(kRemark, &info.remark);
  integer(kAddTime, &info.add_time);
  text(kAddSource, &info.add_source);
  text(kAddWording, &info.add_wording);
  integer(kStandardSequence, &info.standard_sequence);
  integer(kCustomSequence, &info.custom_sequence);
  integer(kLastUpdateTime, &info.last_update_time);
  // The results of the decoders are not used: a blob that does not parse is logged in Parse and
  // costs only its own field, not the friend.
  if (auto blob = Blob(row, kFriendGroups)) DecodeFriendGroups(*blob, &info.friend_groups);
  if (auto blob = Blob(row, kCustomUserInfo)) {
    DecodeCustomInfo(*blob, &info.custom_info_number, &info.custom_info_string);
  }
  if (auto blob = Blob(row, kCustomFriendInfo)) {
    DecodeCustomInfo(*blob, &info.friend_custom_info_number, &info.friend_custom_info_string);
  }
  // One of the two identifiers is enough: an empty user_id with tiny_id 7 is accepted, while a row
  // with neither gives nullopt.
  if (info.user_id.empty() && info.tiny_id == 0) return std::nullopt;
  return info;
}

// A tag that no item names gets no column, which keeps "not mentioned" apart from "set to empty".
// Unknown tags are passed over, and when a plain tag comes twice the later item wins.
base::Value ItemsToColumns(const std::vector<im::UserInfoItem>& items) {
  base::Value columns(base::Value::Type::DICTIONARY);
  // The flags record that a kind of item was present, which empty collections cannot show. A
  // Tag_SNS_IM_Group item with an empty list still yields a kFriendGroups column, holding an empty
  // blob; without such an item there is no column.
  bool user_custom = false;
  bool friend_custom = false;
  bool groups_named = false;
  std::map<std::string, uint64_t> user_numbers;
  std::map<std::string, std::string> user_strings;
  std::map<std::string, uint64_t> friend_numbers;
  std::map<std::string, std::string> friend_strings;
  std::set<std::string> groups;
  for (const im::UserInfoItem& item : items) {
    const std::string& tag = item.tag;
    if (tag == "Tag_Profile_IM_Nick") {
      columns.SetStringKey(kNickName, item.string_value);
    } else if (tag == "Tag_Profile_IM_Image") {
      columns.SetStringKey(kFaceURL, item.string_value);
    } else if (tag == "Tag_Profile_IM_Gender") {
      columns.SetIntKey(kGender, GenderOf(item.string_value));
    } else if (tag == "Tag_Profile_IM_BirthDay") {
      // The cast keeps the low 32 bits of the item's number, so 4294967297 would be stored as 1.
      columns.SetUint32Key(kBirthday, static_cast<uint32_t>(item.number_value));
    } else if (tag == "Tag_Profile_IM_Language") {
      columns.SetUint32Key(kLanguage, static_cast<uint32_t>(item.number_value));
    } else if (tag == "Tag_Profile_IM_Location") {
      columns.SetStringKey(kLocation, item.string_value);
    } else if (tag == "Tag_Profile_IM_SelfSignature") {
      columns.SetStringKey(kSignature, item.string_value);
    } else if (tag == "Tag_Profile_IM_Level") {
      columns.SetUint32Key(kLevel, static_cast<uint32_t>(item.number_value));
    } else if (tag == "Tag_Profile_IM_Role") {
      columns.SetUint32Key(kRole, static_cast<uint32_t>(item.number_value));
    } else if (tag == "Tag_Profile_IM_AllowType") {
      columns.SetIntKey(kAllowType, AllowTypeOf(item.string_value));
    } else if (tag.find("Tag_Profile_Custom_") != std::string::npos) {
      // The prefix is searched for anywhere in the tag, not just at its start, and the whole tag
      // becomes the key.
      user_custom = true;
      AddCustom(item, &user_numbers, &user_strings);
    } else if (tag == "Tag_SNS_IM_Remark") {
      columns.SetStringKey(kRemark, item.string_value);
    } else if (tag == "Tag_SNS_IM_AddTime") {
      columns.SetUint64Key(kAddTime, item.number_value);
    } else if (tag == "Tag_SNS_IM_AddSource") {
      columns.SetStringKey(kAddSource, item.string_value);
    } else if (tag == "Tag_SNS_IM_AddWording") {
      columns.SetStringKey(kAddWording, item.string_value);
    } else if (tag == "Tag_SNS_IM_Group") {
      groups_named = true;
      // Several group items add up to one set instead of replacing each other.
      groups.insert(item.string_list_value.begin(), item.string_list_value.end());
    } else if (tag.find("Tag_SNS_Custom_") != std::string::npos) {
      friend_custom = true;
      AddCustom(item, &friend_numbers, &friend_strings);
    }
  }
  // Built after the loop, since each of these columns gathers many items. A blob holds only what
  // the items carried; nothing is merged here with a stored row.
  if (user_custom) SetBlob(&columns, kCustomUserInfo, EncodeCustomInfo(user_numbers, user_strings));
  if (friend_custom) SetBlob(&columns, kCustomFriendInfo, EncodeCustomInfo(friend_numbers, friend_strings));
  if (groups_named) SetBlob(&columns, kFriendGroups, EncodeFriendGroups(groups));
  return columns;
}

}  // namespace friend_info_row
