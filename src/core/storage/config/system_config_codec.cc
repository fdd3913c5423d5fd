/*
 * Walks one table of field rows in both directions, so that a value is written and read under the
 * same number and type. Encode hands the root table to EncodeFields, which looks up each row's key
 * in the dictionary and adds what it finds to a writer. Decode parses the bytes into a reader, and
 * DecodeFields asks it for the same rows and fills a new dictionary. Rows of kind kMessage and
 * kList carry a nested table, and both walkers recurse into it. No state outlives a call: the
 * tables are constants, and writer, readers and dictionaries belong to the running call.
 */
#include "core/storage/config/system_config_codec.h"

#include <cstddef>

#include "core/foundation/pb/i_pb_codec.h"

namespace {

// Picks the case in both EncodeFields and DecodeFields, so a new kind needs a branch in each, or
// its rows are passed over without an error.
enum class Kind { kUint32, kUint64, kBool, kString, kMessage, kList };

struct Field;

// A view of a table and not its owner: it is copied by value and points at the constant arrays
// below. The default, null with size 0, is what scalar rows carry as {}, and looping over it runs
// zero times.
struct Schema {
  const Field* fields = nullptr;
  size_t size = 0;
  const Field* begin() const;
  const Field* end() const;
};

// The length comes from the array type, so a row added to a table is picked up without a count to
// maintain; SchemaOf(kAddressFields) has size 4.
template <size_t N>
constexpr Schema SchemaOf(const Field (&fields)[N]) {
  return Schema{fields, N};
}

// The number is the value's identity in the file, while the key exists in memory alone. Renaming a
// key means changing system_config_file.cc with it; changing a number makes values already stored
// under the old one unreadable.
struct Field {
  uint32_t number;
  const char* key;
  Kind kind;
  Schema nested;  // kMessage, kList
};

// Defined down here because fields + size needs the complete Field, which in turn holds a Schema
// by value. The names begin and end are what the range-based loops over a Schema look for.
const Field* Schema::begin() const { return fields; }
const Field* Schema::end() const { return fields + size; }

constexpr Field kAddressFields[] = {
    {1, "string_ip", Kind::kString, {}},
    {2, "uint32_port", Kind::kUint32, {}},
    {3, "string_net_type", Kind::kString, {}},
    {4, "uint32_channel_type", Kind::kUint32, {}},
};

// Rows 4 to 6 are still needed for reading: without them DecodeFields would skip those values, and
// ReadTicketEntries could neither load an entry with clear secrets nor report it.
constexpr Field kTicketFields[] = {
    {1, "uint32_sdk_app_id", Kind::kUint32, {}},
    {2, "string_user_id", Kind::kString, {}},
    {3, "uint64_tiny_id", Kind::kUint64, {}},
    {4, "string_a2", Kind::kString, {}},
    {5, "string_d2", Kind::kString, {}},
    {6, "string_d2_key", Kind::kString, {}},
    {7, "string_sealed_secrets", Kind::kString, {}},
};

constexpr Field kServerConfigFields[] = {
    {1, "uint64_version", Kind::kUint64, {}},
    {2, "string_json_config", Kind::kString, {}},
    {3, "uint32_last_request_time", Kind::kUint32, {}},
    {4, "uint32_expired_interval", Kind::kUint32, {}},
};

constexpr Field kAccountFields[] = {
    {1, "string_user_id", Kind::kString, {}},
    {2, "uint64_im_db_file_corrupt_count", Kind::kUint64, {}},
    {3, "uint64_msg_db_file_corrupt_count", Kind::kUint64, {}},
    {4, "uint64_account_register_timestamp", Kind::kUint64, {}},
};

// The root table. Number 13 has no row, so it is neither written nor read. Both address lists
// share one nested table.
constexpr Field kConfigFields[] = {
    {1, "rpt_tcp_sso_addr", Kind::kList, SchemaOf(kAddressFields)},
    {2, "rpt_ticket_info", Kind::kList, SchemaOf(kTicketFields)},
    {3, "uint32_log_last_upload_time", Kind::kUint32, {}},
    {4, "bool_sdk_log_auto_upload", Kind::kBool, {}},
    {5, "uint32_net_quality_first_report_delay", Kind::kUint32, {}},
    {6, "uint32_net_quality_report_interval", Kind::kUint32, {}},
    {7, "rpt_anycast_sso_addr", Kind::kList, SchemaOf(kAddressFields)},
    {8, "bool_is_anycast_enabled", Kind::kBool, {}},
    {9, "uint32_anycast_cache_timeout", Kind::kUint32, {}},
    {10, "bool_first_ip_prior", Kind::kBool, {}},
    {11, "server_config", Kind::kMessage, SchemaOf(kServerConfigFields)},
    {12, "uint32_qul_appid", Kind::kUint32, {}},
    {14, "bool_force_use_push_iplist", Kind::kBool, {}},
    {15, "uint32_push_cache_timeout", Kind::kUint32, {}},
    {16, "uint32_quality_detection_timeout", Kind::kUint32, {}},
    {17, "bool_is_quic_channel_enabled", Kind::kBool, {}},
    {18, "uint32_dual_socket_control_bits", Kind::kUint32, {}},
    {19, "bool_is_cloud_search_enabled", Kind::kBool, {}},
    {20, "string_device_id", Kind::kString, {}},
    {21, "rpt_account_info", Kind::kList, SchemaOf(kAccountFields)},
};

void EncodeFields(const base::Value& dict, Schema schema, PbFieldWriter* writer) {
  for (const Field& field : schema) {
    const base::Value* entry = dict.FindKey(field.key);
    // An absent key, or below an entry of the wrong type, adds nothing to the message; after
    // decoding the key is missing, and ApplyFileDictionary then keeps the value it already has.
    if (entry == nullptr) continue;
    switch (field.kind) {
      case Kind::kUint32:
        if (entry->type() == base::Value::Type::UINT32) writer->AddUint32(field.number, entry->GetUint32());
        break;
      case Kind::kUint64:
        if (entry->type() == base::Value::Type::UINT64) writer->AddUint64(field.number, entry->GetUint64());
        break;
      case Kind::kBool:
        if (entry->is_bool()) writer->AddBool(field.number, entry->GetBool());
        break;
      case Kind::kString:
        if (entry->is_string()) writer->AddString(field.number, entry->GetString());
        break;
      case Kind::kMessage:
        // The child writer is a temporary that lives until the end of the full expression, so it
        // outlasts the recursive call that fills it.
        if (entry->is_dict()) EncodeFields(*entry, field.nested, writer->AddMessage(field.number).get());
        break;
      case Kind::kList:
        if (!entry->is_list()) break;
        // Each dictionary becomes one more occurrence of the same field number, in list order.
        // Other items leave no gap: of three items with a string in the middle, two messages are
        // written. An empty list writes nothing.
        for (const base::Value& item : entry->GetList()) {
          if (item.is_dict()) EncodeFields(item, field.nested, writer->AddMessage(field.number).get());
        }
        break;
    }
  }
}

base::Value DecodeFields(PbFieldReader* reader, Schema schema) {
  base::Value dict(base::Value::Type::DICTIONARY);
  for (const Field& field : schema) {
    // Keys are set for fields that are present, so the caller can tell a missing value from a
    // stored one.
    if (!reader->HasField(field.number)) continue;
    switch (field.kind) {
      case Kind::kUint32:
        dict.SetUint32Key(field.key, reader->GetUint32(field.number));
        break;
      case Kind::kUint64:
        dict.SetUint64Key(field.key, reader->GetUint64(field.number));
        break;
      case Kind::kBool:
        dict.SetBoolKey(field.key, reader->GetBool(field.number));
        break;
      case Kind::kString:
        dict.SetStringKey(field.key, reader->GetString(field.number));
        break;
      case Kind::kMessage:
        // An embedded message of length 0 (every member at its default)
        // does not parse: it still counts as an empty dictionary.
        if (std::shared_ptr<PbFieldReader> child = reader->GetMessage(field.number)) {
          dict.SetKey(field.key, DecodeFields(child.get(), field.nested));
        } else {
          dict.SetKey(field.key, base::Value(base::Value::Type::DICTIONARY));
        }
        break;
      case Kind::kList: {
        base::Value list(base::Value::Type::LIST);
        int count = reader->GetRepeatedMessageSize(field.number);
        for (int i = 0; i < count; ++i) {
          std::shared_ptr<PbFieldReader> child =
              reader->GetRepeatedMessage(field.number, static_cast<uint32_t>(i));
          // An element that does not parse is skipped, so the list can be shorter than count; the
          // others keep their order.
          if (child != nullptr) list.Append(DecodeFields(child.get(), field.nested));
        }
        // A list with no usable element leaves its key out, which ReadAddresses and
        // ApplyFileDictionary take as no entries.
        if (!list.GetList().empty()) dict.SetKey(field.key, std::move(list));
        break;
      }
    }
  }
  return dict;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> SystemConfigCodec::Encode(const base::Value& dict) {
  // BuildFileDictionary returns a NONE value when a ticket cannot be sealed; this turns it into
  // null instead of bytes that lack tickets.
  if (!dict.is_dict()) return nullptr;
  PbFieldWriter writer;
  EncodeFields(dict, SchemaOf(kConfigFields), &writer);
  return IPbCodec::Encode(&writer);
}

base::Value SystemConfigCodec::Decode(const im::basic::NQCopyOnWriteBuffer& buffer) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(buffer);
  if (reader == nullptr) return base::Value();
  // A message that parses but holds none of the table's fields gives an empty dictionary, which a
  // caller can tell from the NONE value above.
  return DecodeFields(reader.get(), SchemaOf(kConfigFields));
}
