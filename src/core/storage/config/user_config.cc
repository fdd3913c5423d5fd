#include "core/storage/config/user_config.h"

#include <cstring>
#include <utility>


namespace {

constexpr char kValueColumn[] = "value";
constexpr char kNotFoundMessage[] = "not found";

// The "value" blob of the first row, or null.
const base::Value::BlobStorage* FirstValue(const base::Value& rows) {
  if (!rows.is_list() || rows.GetList().empty()) return nullptr;
  const base::Value& row = rows.GetList().front();
  if (!row.is_dict()) return nullptr;
  return row.FindBlobKey(kValueColumn);
}

}  // namespace

UserConfig* UserConfig::GetInstance() {
  static UserConfig* instance = new UserConfig();  // never destroyed: used until exit
  return instance;
}

UserConfig::UserConfig() = default;
UserConfig::~UserConfig() = default;

void UserConfig::DecodeNumberRows(const base::Value& rows, int32_t* code, std::string* message,
                                  uint64_t* value) {
  const base::Value::BlobStorage* blob = FirstValue(rows);
  *value = 0;
  if (blob == nullptr || blob->empty() || blob->size() > sizeof(uint64_t)) {
    *code = kNotFoundCode;
    *message = kNotFoundMessage;
    return;
  }
  // The low bytes of a zeroed number, in the machine's byte order.
  std::memcpy(value, blob->data(), blob->size());
  *code = 0;
  message->clear();
}

void UserConfig::DecodeStringRows(const base::Value& rows, int32_t* code, std::string* message,
                                  std::string* value) {
  const base::Value::BlobStorage* blob = FirstValue(rows);
  value->clear();
  if (blob == nullptr || blob->empty() || blob->size() > kMaxStringValueSize) {
    *code = kNotFoundCode;
    *message = kNotFoundMessage;
    return;
  }
  value->assign(reinterpret_cast<const char*>(blob->data()), blob->size());
  *code = 0;
  message->clear();
}
