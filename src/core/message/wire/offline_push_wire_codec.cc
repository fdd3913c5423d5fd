/*
 * Translates the offline push information of a message into its sub-message and back, one member
 * per wire field. Encode and Decode mirror each other: the field number and nesting of a value
 * must agree on both sides, so a change in one belongs in the other too. Common values sit at the
 * top level, most platform values in the nested messages 9 (APNs) and 10 (Android).
 */
#include "core/message/wire/offline_push_wire_codec.h"

#include <memory>

void OfflinePushWireCodec::Encode(const im::MessageOfflinePushInfo& info, PbFieldWriter* writer) {
  // Fields in ascending order: the writer then needs no sorting.
  writer->AddString(1, info.description);
  writer->AddString(2, info.extension);
  writer->AddString(3, info.sound_file_path);
  writer->AddUint32(4, static_cast<uint32_t>(info.push_flag));
  // The notify mode is kept in the Android configuration but travels at the top level, outside
  // message 10. Decode reads it there too, so it arrives even when message 10 is absent.
  writer->AddUint32(7, info.android_config.notify_mode);
  writer->AddString(8, info.title);

  std::shared_ptr<PbFieldWriter> apns = writer->AddMessage(9);
  apns->AddString(1, info.apns_config.sound_file_path);
  apns->AddUint32(2, static_cast<uint32_t>(info.apns_config.badge_mode));
  apns->AddString(4, info.apns_config.title);
  apns->AddString(6, info.apns_config.description);
  apns->AddUint32(8, static_cast<uint32_t>(info.apns_config.push_type));

  const im::AndroidOfflinePushInfo& android = info.android_config;
  // The gaps between the numbers belong to the wire format; closing them would make Decode look
  // for values under the wrong fields.
  std::shared_ptr<PbFieldWriter> out = writer->AddMessage(10);
  out->AddString(1, android.sound_file_path);
  out->AddString(3, android.description);
  out->AddString(5, android.title);
  out->AddString(7, android.oppo_channel_id);
  out->AddString(9, android.xiaomi_channel_id);
  out->AddString(12, android.fcm_channel_id);
  out->AddUint32(13, android.vivo_classification);
  out->AddString(24, android.huawei_category);
  out->AddString(25, android.vivo_category);
}

void OfflinePushWireCodec::Decode(PbFieldReader* reader, im::MessageOfflinePushInfo* info) {
  info->description = reader->GetString(1);
  info->extension = reader->GetString(2);
  info->sound_file_path = reader->GetString(3);
  info->push_flag = reader->GetInt32(4);
  info->android_config.notify_mode = reader->GetUint32(7);
  info->title = reader->GetString(8);
  // The top-level members are overwritten in every case, but the nested ones only when their
  // sub-message is present. An absent message 9 leaves |apns_config| as the caller passed it, so
  // pass a fresh |info| if old values must not survive.
  if (std::shared_ptr<PbFieldReader> apns = reader->GetMessage(9)) {
    info->apns_config.sound_file_path = apns->GetString(1);
    info->apns_config.badge_mode = apns->GetInt32(2);
    info->apns_config.title = apns->GetString(4);
    info->apns_config.description = apns->GetString(6);
    info->apns_config.push_type = apns->GetInt32(8);
  }
  if (std::shared_ptr<PbFieldReader> android = reader->GetMessage(10)) {
    im::AndroidOfflinePushInfo& out = info->android_config;
    out.sound_file_path = android->GetString(1);
    out.description = android->GetString(3);
    out.title = android->GetString(5);
    out.oppo_channel_id = android->GetString(7);
    out.xiaomi_channel_id = android->GetString(9);
    out.fcm_channel_id = android->GetString(12);
    out.vivo_classification = android->GetUint32(13);
    out.huawei_category = android->GetString(24);
    out.vivo_category = android->GetString(25);
  }
}
