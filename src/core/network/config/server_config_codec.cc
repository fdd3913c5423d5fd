/*
 * Translates between protobuf bodies and dictionaries for the configuration commands. The fetch
 * answer is read field by field, while the control message is driven by a table, so a new setting
 * of an existing kind needs just a new row there. Both decoders report an undecodable body through
 * the same keys as a server error, which lets callers test one code.
 */
#include "core/network/config/server_config_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;

enum class Kind { kBool, kUint32 };

struct Member {
  uint32_t field;
  Kind kind;
  const char* key;
};

// The list does not own its elements. Their arrays live as long as kControlMessage because the
// table is brace-initialised directly; a SubMessage assigned from a temporary list would be left
// dangling.
struct SubMessage {
  uint32_t field;
  std::initializer_list<Member> members;
};

// The control message: field number of each sub-message and its members.
const SubMessage kControlMessage[] = {
    {1,
     {{1, Kind::kBool, "ReportConfig::bool_sdk_log_auto_upload"},
      {2, Kind::kUint32, "ReportConfig::uint32_net_quality_first_report_time"},
      {3, Kind::kUint32, "ReportConfig::uint32_net_quality_report_interval"}}},
    {2,
     {{1, Kind::kBool, "LoginConfig::bool_use_anycast_interface"},
      {2, Kind::kUint32, "LoginConfig::uint32_anycast_timeout"},
      {3, Kind::kUint32, "LoginConfig::uint32_httpdns_timeout"},
      {4, Kind::kBool, "LoginConfig::bool_first_ip_prior"}}},
    {3,
     {{1, Kind::kUint32, "GroupConfig::uint32_group_info_expired_seconds"},
      {2, Kind::kUint32, "GroupConfig::uint32_group_member_info_expired_seconds"},
      {3, Kind::kUint32, "GroupConfig::uint32_avchatroom_info_expired_seconds"}}},
    {4,
     {{1, Kind::kUint32, "RelationshipConfig::uint32_user_info_expired_seconds"},
      {2, Kind::kUint32, "RelationshipConfig::uint32_friend_info_expired_seconds"}}},
};

}  // namespace

std::unique_ptr<NQCopyOnWriteBuffer> ServerConfigCodec::EncodeFetchRequest(uint32_t sdk_app_id, uint64_t version) {
  PbFieldWriter writer;
  writer.AddUint32(1, sdk_app_id);
  writer.AddUint64(2, version);
  return IPbCodec::Encode(&writer);
}

base::Value ServerConfigCodec::DecodeFetchResponse(const NQCopyOnWriteBuffer& body) {
  base::Value dict(base::Value::Type::DICTIONARY);
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    dict.SetIntKey("RspServerConfig::int32_error_code", kDecodeFailedCode);
    dict.SetStringKey("RspServerConfig::string_error_message", kDecodeFailedMessage);
    return dict;
  }
  // Set directly, so the code is in the dictionary on both exits. Fields missing from the body
  // leave no key, and the caller supplies its own defaults.
  dict.SetIntKey("RspServerConfig::int32_error_code", reader->GetInt32(1));
  IPbCodec::DecodeString(reader.get(), 2, &dict, "RspServerConfig::string_error_message");
  IPbCodec::DecodeUint32(reader.get(), 3, &dict, "RspServerConfig::uint32_sdk_app_id");
  IPbCodec::DecodeUint64(reader.get(), 4, &dict, "RspServerConfig::uint64_version");
  IPbCodec::DecodeString(reader.get(), 5, &dict, "RspServerConfig::string_json_config");
  IPbCodec::DecodeUint32(reader.get(), 6, &dict, "RspServerConfig::uint32_expired_time");
  return dict;
}

base::Value ServerConfigCodec::DecodeControlMessage(const NQCopyOnWriteBuffer& body) {
  base::Value dict(base::Value::Type::DICTIONARY);
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    dict.SetUint32Key("uint32_code", kDecodeFailedCode);
    dict.SetStringKey("bytes_err_msg", kDecodeFailedMessage);
    return dict;
  }
  dict.SetUint32Key("uint32_code", 0);
  dict.SetStringKey("bytes_err_msg", "");
  // Absent members stay absent, so the caller can tell "not sent" from zero or false. A body whose
  // sub-message 3 holds just field 1 yields the group info key alone, and ServerConfig then skips
  // the group setter because the other two values are missing.
  for (const SubMessage& sub : kControlMessage) {
    std::shared_ptr<PbFieldReader> message = reader->GetMessage(sub.field);
    if (message == nullptr) continue;
    for (const Member& member : sub.members) {
      // Whatever is not kBool is read as uint32, so a new Kind needs its own branch here.
      if (member.kind == Kind::kBool) {
        IPbCodec::DecodeBool(message.get(), member.field, &dict, member.key);
      } else {
        IPbCodec::DecodeUint32(message.get(), member.field, &dict, member.key);
      }
    }
  }
  return dict;
}
