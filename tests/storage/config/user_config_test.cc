/*
 * Checks the parts of UserConfig that work without a database: the preference switches, and the
 * two static decoders that turn the rows of a select into a code, a message and a value.
 * RowsWithBlob builds such rows by hand, so lengths and types can be tried that a setter would not
 * write. The decoders get variables holding old values, because they must overwrite them on
 * failure as well as on success.
 */
#include "core/storage/config/user_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

base::Value RowsWithBlob(const std::vector<uint8_t>& bytes) {
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetStringKey("key", "k");
  row.SetKey("value", base::Value(base::Value::BlobStorage(bytes)));
  base::Value rows(base::Value::Type::LIST);
  rows.Append(std::move(row));
  return rows;
}

TEST(UserConfigTest, PreferenceSwitches) {
  UserConfig config;
  // The defaults differ: storage is on and read receipts are on before any preference is set.
  EXPECT_FALSE(config.IsStorageDisabled());
  EXPECT_TRUE(config.IsReadReceiptEnabled());
  im::UserPreference preference;
  preference.disable_storage = true;
  preference.enable_read_report = true;
  preference.enable_read_receipt = false;
  preference.enable_signaling = true;
  preference.group_custom_info_key_list = {"a", "b"};
  preference.group_member_custom_info_key_list = {"c"};
  config.SetUserPreference(preference);
  EXPECT_TRUE(config.IsStorageDisabled());
  EXPECT_TRUE(config.IsReadReportEnabled());
  EXPECT_FALSE(config.IsReadReceiptEnabled());
  EXPECT_TRUE(config.IsSignalingEnabled());
  EXPECT_EQ(config.GetGroupCustomInfoKeyList(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(config.GetGroupMemberCustomInfoKeyList(), (std::vector<std::string>{"c"}));
  config.ResetUserPreference();
  EXPECT_FALSE(config.IsStorageDisabled());
  EXPECT_FALSE(config.IsSignalingEnabled());
  EXPECT_TRUE(config.GetGroupCustomInfoKeyList().empty());
}

TEST(UserConfigTest, NumberBlobsOfOneToEightBytes) {
  struct Case {
    std::vector<uint8_t> bytes;
    int32_t code;
    uint64_t value;
  } cases[] = {
      {{1, 0, 0}, 0, 1},
      {{5, 0, 0, 0, 0, 0, 0, 0}, 0, 5},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 0, UINT64_MAX},
      {{0x34, 0x12}, 0, 0x1234},
      {{}, 7011, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, 7011, 0},
  };
  // The bytes count from the lowest up: {0x34, 0x12} gives 0x34 + 0x12 * 256 = 0x1234. Nine bytes
  // are refused, not cut to eight.
  for (const Case& c : cases) {
    int32_t code = -1;
    std::string message = "x";
    // A refused blob must set this to 0, so a caller who ignores the code does not go on with the
    // 99.
    uint64_t value = 99;
    UserConfig::DecodeNumberRows(RowsWithBlob(c.bytes), &code, &message, &value);
    EXPECT_EQ(code, c.code) << c.bytes.size();
    EXPECT_EQ(value, c.value) << c.bytes.size();
    EXPECT_EQ(message, c.code == 0 ? "" : "not found");
  }
  int32_t code = 0;
  std::string message;
  uint64_t value = 0;
  // No row at all counts as not found, like an empty blob.
  UserConfig::DecodeNumberRows(base::Value(base::Value::Type::LIST), &code, &message, &value);
  EXPECT_EQ(code, 7011);
}

TEST(UserConfigTest, StringBlobsUpToTheLimit) {
  struct Case {
    size_t size;
    int32_t code;
  } cases[] = {{0, 7011}, {1, 0}, {UserConfig::kMaxStringValueSize, 0},
               {UserConfig::kMaxStringValueSize + 1, 7011}};
  for (const Case& c : cases) {
    int32_t code = -1;
    std::string message;
    // On failure the old text has to be cleared, which the size check below shows.
    std::string value = "stale";
    UserConfig::DecodeStringRows(RowsWithBlob(std::vector<uint8_t>(c.size, 'a')), &code, &message, &value);
    EXPECT_EQ(code, c.code) << c.size;
    EXPECT_EQ(value.size(), c.code == 0 ? c.size : 0u);
  }
  // A row without a blob value is not found either.
  base::Value row(base::Value::Type::DICTIONARY);
  row.SetStringKey("value", "text, not a blob");
  base::Value rows(base::Value::Type::LIST);
  rows.Append(std::move(row));
  int32_t code = 0;
  std::string message, value;
  UserConfig::DecodeStringRows(rows, &code, &message, &value);
  EXPECT_EQ(code, 7011);
}

}  // namespace
