/*
 * Converts messages, their elements and basic strings and buffers between the engine's types and
 * the interface's values. Towards the interface, a message value keeps a shared engine record, and
 * many of its strings borrow that record's bytes instead of copying them, so the record has to be
 * kept before anything is borrowed. Media and merger elements carry a clone of their engine
 * element in obj_ptr. On the way back the kept record and those clones are the starting point, and
 * the value's visible fields are written over them, so engine data that the interface does not
 * show is not lost.
 */
#include "api/cpp/convert/message_convert.h"

#include <cstring>
#include <utility>

#include "api/cpp/convert/group_tips_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "api/cpp/values/kev_string_borrow.h"
#include "api/cpp/values/message_record.h"
#include "core/engine/im_engine.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"

// Passes the length along, so zero bytes inside the text survive; the conversion back to
// std::string does the same.
V2KEVString ConvertToV2KEVString(const std::string& bytes) { return V2KEVString(bytes.data(), bytes.size()); }

std::string ConvertToStdString(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

// Reads up to the first zero byte, unlike ConvertToStdString: the four bytes 'a', 'b', 0, 'c' give
// "ab" here and all four there.
std::string ConvertToStdStringUntilNul(const V2KEVString& text) { return std::string(text.CString()); }

std::string ConvertToStdString(const V2KEVBuffer& buffer) {
  // A std::string must not be built from a null pointer, so a buffer without data becomes the
  // empty string first.
  if (buffer.Data() == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

V2KEVBuffer ConvertToV2KEVBuffer(const std::string& bytes) {
  return V2KEVBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::vector<std::string> ConvertToStdStringVector(const NQV2KEVStringVector& list) {
  std::vector<std::string> out;
  out.reserve(list.Size());
  for (size_t i = 0; i < list.Size(); ++i) out.push_back(ConvertToStdString(list[i]));
  return out;
}

NQV2KEVStringVector ConvertToNQV2KEVStringVector(const std::vector<std::string>& list) {
  NQV2KEVStringVector out;
  for (const auto& item : list) out.PushBack(ConvertToV2KEVString(item));
  return out;
}

// The result can be shorter than the list, because empty entries are dropped. An entry equal to
// the at-all constant sets only the flag and leaves user_id empty; ConvertToV2KEVMessage tests the
// flag first for the same reason.
std::vector<im::MessageGroupAtInfo> ConvertToIMGroupAtInfoList(const NQV2KEVStringVector& list) {
  std::vector<im::MessageGroupAtInfo> out;
  for (size_t i = 0; i < list.Size(); ++i) {
    if (list[i].Empty()) continue;
    im::MessageGroupAtInfo info;
    if (list[i] == V2KEVString(kNerova_MesssageAtALL)) {
      info.is_at_all = true;
    } else {
      info.user_id = ConvertToStdString(list[i]);
    }
    out.push_back(std::move(info));
  }
  return out;
}

namespace {

// |element| belongs to the message of |record|.
V2KEVElem* ToV2KEVElem(const im::MessageBaseElement& element, MessageRecord* record) {
  switch (element.element_type) {
    case im::kElementTypeText: {
      // The element holds the record, so its text reads the record's bytes.
      auto* out = new V2KEVTextElem();
      // The reference is taken before the text is borrowed, so the bytes are already held when the
      // string starts to point at them. This relies on the element being part of the record's own
      // message.
      out->obj_ptr = record->Ref();
      KEVStringBorrow::Borrow(&out->text, static_cast<const im::TextElement&>(element).content);
      return out;
    }
    case im::kElementTypeCustom: {
      const auto& in = static_cast<const im::CustomElement&>(element);
      auto* out = new V2KEVCustomElem();
      out->data = ConvertToV2KEVBuffer(in.data);
      out->desc = ConvertToV2KEVString(in.description);
      out->extension = ConvertToV2KEVString(in.extension);
      return out;
    }
    case im::kElementTypeImage: {
      const auto& in = static_cast<const im::ImageElement&>(element);
      auto* out = new V2KEVImageElem();
      out->path = ConvertToV2KEVString(in.origin_image_file_path);
      // Holds references to the strings, so listing the three sizes copies no text. It must not
      // outlive the element it was filled from.
      struct Entry {
        int32_t type;
        const std::string& uuid;
        const std::string& url;
        uint32_t size, width, height;
      };
      // The first number is the interface's image type, which ToIMElement uses to find the fields
      // again: 1 for the original, 2 for the thumbnail and 4 for the large image.
      const Entry entries[] = {
          {1, in.origin_image_uuid, in.origin_image_url, in.origin_image_file_size, in.origin_image_width,
           in.origin_image_height},
          {2, in.thumb_image_uuid, in.thumb_image_url, in.thumb_image_file_size, in.thumb_image_width,
           in.thumb_image_height},
          {4, in.large_image_uuid, in.large_image_url, in.large_image_file_size, in.large_image_width,
           in.large_image_height},
      };
      for (const auto& entry : entries) {
        // A size the server has no address for cannot be shown or fetched.
        if (entry.url.empty()) continue;
        V2KEVImage image;
        image.type = entry.type;
        image.uuid = ConvertToV2KEVString(entry.uuid);
        image.url = ConvertToV2KEVString(entry.url);
        image.size = entry.size;
        image.width = entry.width;
        image.height = entry.height;
        out->imageList.PushBack(image);
      }
      return out;
    }
    case im::kElementTypeSound: {
      const auto& in = static_cast<const im::SoundElement&>(element);
      auto* out = new V2KEVSoundElem();
      // The clone brings along the engine fields this element has no place for. KeptOrNew starts
      // from it when the element is converted back.
      out->obj_ptr = in.Clone().release();
      out->path = ConvertToV2KEVString(in.file_path);
      out->uuid = ConvertToV2KEVString(in.uuid);
      // The interface's size is signed. Values above 2147483647 wrap, and the cast to uint32_t in
      // ToIMElement undoes it: 3000000000 is carried as -1294967296 and returns as 3000000000.
      out->dataSize = static_cast<int32_t>(in.file_size);
      out->duration = in.duration;
      return out;
    }
    case im::kElementTypeVideo: {
      const auto& in = static_cast<const im::VideoElement&>(element);
      auto* out = new V2KEVVideoElem();
      // One clone serves both the video and its snapshot, as the engine keeps them in a single
      // element.
      out->obj_ptr = in.Clone().release();
      out->videoPath = ConvertToV2KEVString(in.video_file_path);
      out->snapshotPath = ConvertToV2KEVString(in.snapshot_file_path);
      out->videoUUID = ConvertToV2KEVString(in.video_uuid);
      out->videoSize = static_cast<int32_t>(in.video_file_size);
      out->videoType = ConvertToV2KEVString(in.video_type);
      out->duration = in.video_duration;
      out->snapshotUUID = ConvertToV2KEVString(in.snapshot_uuid);
      out->snapshotSize = static_cast<int32_t>(in.snapshot_file_size);
      out->snapshotWidth = in.snapshot_width;
      out->snapshotHeight = in.snapshot_height;
      return out;
    }
    case im::kElementTypeFile: {
      const auto& in = static_cast<const im::FileElement&>(element);
      auto* out = new V2KEVFileElem();
      out->obj_ptr = in.Clone().release();
      out->path = ConvertToV2KEVString(in.file_path);
      out->uuid = ConvertToV2KEVString(in.file_uuid);
      out->filename = ConvertToV2KEVString(in.file_name);
      out->fileSize = static_cast<int32_t>(in.file_size);
      return out;
    }
    case im::kElementTypeLocation: {
      const auto& in = static_cast<const im::LocationElement&>(element);
      auto* out = new V2KEVLocationElem();
      out->desc = ConvertToV2KEVString(in.description);
      out->longitude = in.longitude;
      out->latitude = in.latitude;
      return out;
    }
    case im::kElementTypeFace: {
      const auto& in = static_cast<const im::FaceElement&>(element);
      auto* out = new V2KEVFaceElem();
      out->index = in.index;
      out->data = ConvertToV2KEVBuffer(in.data);
      return out;
    }
    case im::kElementTypeGroupTips: {
      // Tips come only from the decoder, but a bare element of this kind
      // must still not be read as one: it shows as empty tips.
      const auto* in = dynamic_cast<const im::GroupTipsElement*>(&element);
      return in != nullptr ? ConvertToV2KEVGroupTipsElem(*in) : new V2KEVGroupTipsElem();
    }
    case im::kElementTypeMerger: {
      const auto& in = static_cast<const im::RelayElement&>(element);
      auto* out = new V2KEVMergerElem();
      // The key is set on a copy because the element belongs to the record, which is shared and
      // read only here.
      auto copy = std::make_unique<im::RelayElement>(in);
      // The carrying message's key, by which DownloadMergerMessage fetches
      // the bundle later.
      copy->message_key = record->message().GetMessageKey();
      out->obj_ptr = copy.release();
      out->layersOverLimit = in.layer_over_limit;
      out->title = ConvertToV2KEVString(in.title);
      out->abstractList = ConvertToNQV2KEVStringVector(in.abstract_list);
      return out;
    }
    default: {
      // A kind this interface does not know shows as no element at all.
      return new V2KEVElem();
    }
  }
}

// Gives the engine element to write the visible fields into: a clone of the one kept in obj_ptr,
// or a new one when the app built the element itself. Cloning leaves the interface element's own
// copy untouched, so it can be converted again. obj_ptr must hold an engine element of class T,
// since neither cast is checked.
template <typename T>
std::unique_ptr<T> KeptOrNew(const V2KEVElem& elem) {
  if (elem.obj_ptr != nullptr) {
    auto clone = static_cast<const im::MessageBaseElement*>(elem.obj_ptr)->Clone();
    return std::unique_ptr<T>(static_cast<T*>(clone.release()));
  }
  return std::make_unique<T>();
}

// The inverse of ToV2KEVElem. It picks the class by elemType, so that number must match the
// object's real class, except for group tips, where the class is checked.
std::unique_ptr<im::MessageBaseElement> ToIMElement(const V2KEVElem& elem) {
  switch (elem.elemType) {
    case V2KEV_ELEM_TYPE_TEXT: {
      // Always starts from a new element: a text element's obj_ptr holds the message record and
      // not an engine element, so KeptOrNew would cast it to the wrong type.
      auto out = std::make_unique<im::TextElement>();
      out->content = ConvertToStdString(static_cast<const V2KEVTextElem&>(elem).text);
      return out;
    }
    case V2KEV_ELEM_TYPE_CUSTOM: {
      const auto& in = static_cast<const V2KEVCustomElem&>(elem);
      auto out = std::make_unique<im::CustomElement>();
      out->data = ConvertToStdString(in.data);
      out->description = ConvertToStdString(in.desc);
      out->extension = ConvertToStdString(in.extension);
      return out;
    }
    case V2KEV_ELEM_TYPE_IMAGE: {
      const auto& in = static_cast<const V2KEVImageElem&>(elem);
      auto out = std::make_unique<im::ImageElement>();
      out->origin_image_file_path = ConvertToStdString(in.path);
      // Entries are placed by their type and not by their position. With two entries of the same
      // type the later one wins, and a size that is not in the list keeps the engine's defaults.
      for (size_t i = 0; i < in.imageList.Size(); ++i) {
        const V2KEVImage& image = in.imageList[i];
        std::string* uuid = nullptr;
        std::string* url = nullptr;
        // Each of the three branches below sets all five pointers, which the writes after them
        // depend on. A new branch must do the same.
        uint32_t *size = nullptr, *width = nullptr, *height = nullptr;
        if (image.type == 1) {
          uuid = &out->origin_image_uuid, url = &out->origin_image_url, size = &out->origin_image_file_size;
          width = &out->origin_image_width, height = &out->origin_image_height;
        } else if (image.type == 2) {
          uuid = &out->thumb_image_uuid, url = &out->thumb_image_url, size = &out->thumb_image_file_size;
          width = &out->thumb_image_width, height = &out->thumb_image_height;
        } else {
          // 4, and any other number, is the large image.
          uuid = &out->large_image_uuid, url = &out->large_image_url, size = &out->large_image_file_size;
          width = &out->large_image_width, height = &out->large_image_height;
        }
        *uuid = ConvertToStdString(image.uuid);
        *url = ConvertToStdString(image.url);
        *size = image.size, *width = image.width, *height = image.height;
      }
      return out;
    }
    case V2KEV_ELEM_TYPE_SOUND: {
      const auto& in = static_cast<const V2KEVSoundElem&>(elem);
      // The fields written next replace those in the clone, so a path or ID the app has changed
      // wins over the kept one.
      auto out = KeptOrNew<im::SoundElement>(elem);
      out->file_path = ConvertToStdString(in.path);
      out->uuid = ConvertToStdString(in.uuid);
      out->file_size = static_cast<uint32_t>(in.dataSize);
      out->duration = in.duration;
      return out;
    }
    case V2KEV_ELEM_TYPE_VIDEO: {
      const auto& in = static_cast<const V2KEVVideoElem&>(elem);
      auto out = KeptOrNew<im::VideoElement>(elem);
      out->video_file_path = ConvertToStdString(in.videoPath);
      out->snapshot_file_path = ConvertToStdString(in.snapshotPath);
      out->video_uuid = ConvertToStdString(in.videoUUID);
      out->video_file_size = static_cast<uint32_t>(in.videoSize);
      out->video_type = ConvertToStdString(in.videoType);
      out->video_duration = in.duration;
      out->snapshot_uuid = ConvertToStdString(in.snapshotUUID);
      out->snapshot_file_size = static_cast<uint32_t>(in.snapshotSize);
      out->snapshot_width = in.snapshotWidth;
      out->snapshot_height = in.snapshotHeight;
      return out;
    }
    case V2KEV_ELEM_TYPE_FILE: {
      const auto& in = static_cast<const V2KEVFileElem&>(elem);
      auto out = KeptOrNew<im::FileElement>(elem);
      out->file_path = ConvertToStdString(in.path);
      out->file_uuid = ConvertToStdString(in.uuid);
      out->file_name = ConvertToStdString(in.filename);
      out->file_size = static_cast<uint32_t>(in.fileSize);
      return out;
    }
    case V2KEV_ELEM_TYPE_LOCATION: {
      const auto& in = static_cast<const V2KEVLocationElem&>(elem);
      auto out = std::make_unique<im::LocationElement>();
      out->description = ConvertToStdString(in.desc);
      out->longitude = in.longitude;
      out->latitude = in.latitude;
      return out;
    }
    case V2KEV_ELEM_TYPE_FACE: {
      const auto& in = static_cast<const V2KEVFaceElem&>(elem);
      auto out = std::make_unique<im::FaceElement>();
      out->index = in.index;
      out->data = ConvertToStdString(in.data);
      return out;
    }
    case V2KEV_ELEM_TYPE_GROUP_TIPS: {
      // An app may have built a bare element of this kind by hand.
      const auto* in = dynamic_cast<const V2KEVGroupTipsElem*>(&elem);
      return in != nullptr ? ConvertToIMGroupTipsElement(*in) : std::make_unique<im::GroupTipsElement>();
    }
    case V2KEV_ELEM_TYPE_MERGER: {
      const auto& in = static_cast<const V2KEVMergerElem&>(elem);
      // The message key that ToV2KEVElem stored in the kept element comes along with the clone; a
      // merger built by the app has no such key.
      auto out = KeptOrNew<im::RelayElement>(elem);
      out->title = ConvertToStdString(in.title);
      out->abstract_list = ConvertToStdStringVector(in.abstractList);
      out->layer_over_limit = in.layersOverLimit;
      return out;
    }
    default: {
      auto out = std::make_unique<im::MessageBaseElement>();
      // The number is handed over as it is, so the element keeps its kind although its content is
      // not converted.
      out->element_type = elem.elemType;
      return out;
    }
  }
}

}  // namespace

// Makes the file-local ToIMElement available to other code for a single element outside a message.
std::unique_ptr<im::MessageBaseElement> ConvertToIMElement(const V2KEVElem& element) { return ToIMElement(element); }

V2KEVMessage ConvertToV2KEVMessage(const im::Message* message) {
  V2KEVMessage out;
  ConvertToV2KEVMessage(message, &out);
  return out;
}

// Clones the message, because the value will hold a record for as long as it lives while the
// caller keeps its own. A null message returns before the clone and leaves the value as it was.
void ConvertToV2KEVMessage(const im::Message* message, V2KEVMessage* converted) {
  if (message == nullptr) return;
  ConvertToV2KEVMessage(std::shared_ptr<const im::Message>(message->Clone()), converted);
}

// The main conversion, which the other two overloads end in. It shares the given record instead of
// cloning it, so the record should not change afterwards: the value's strings read its bytes. A
// value that keeps no record yet is expected to be fresh, since the lists are appended to and
// empty custom data is not written.
void ConvertToV2KEVMessage(std::shared_ptr<const im::Message> record, V2KEVMessage* converted) {
  V2KEVMessage& out = *converted;
  if (!record) return;
  // The value's strings read the bytes of the record it keeps from now on,
  // so it must not hold an older record they could outlive.
  if (KeptMessageRecord(out) != nullptr) out = V2KEVMessage();
  // From here on the record is reached through kept, as the parameter has been moved from. This
  // has to come before the first borrow.
  MessageRecord* kept = KeepMessageRecord(converted, std::move(record));
  const im::Message* message = &kept->message();
  // Only strings that live in the kept record may be passed here. A temporary would leave the
  // value pointing at freed bytes, which is why the mentions below are copied instead.
  auto borrow = [](V2KEVString* to, const std::string& from) { KEVStringBorrow::Borrow(to, from); };
  KEVStringBorrow::Borrow(&out.msgID, kept->msg_id(), kept->msg_id_size());
  out.seq = message->sequence;
  out.random = message->random;
  // A server time of 0 counts as not set: server 0 and client 1700000000 give 1700000000, while
  // any other server time wins.
  const uint64_t time = message->server_time != 0 ? message->server_time : message->client_time;
  out.timestamp = static_cast<int64_t>(time);
  borrow(&out.sender, message->sender_user_id);
  borrow(&out.nickName, message->sender_user_info.nick_name);
  borrow(&out.friendRemark, message->sender_user_info.remark);
  borrow(&out.nameCard, message->sender_group_member_info.name_card);
  borrow(&out.faceURL, message->sender_user_info.face_url);
  // Only one of the two IDs is filled, and ConvertToIMMessage tells the kinds apart by whether
  // groupID is empty. For a one-to-one message, userID is the other party: the receiver of a
  // message sent by the login user, the sender of one received.
  if (message->message_type == 2) {
    borrow(&out.groupID, message->group_id);
  } else {
    borrow(&out.userID, message->is_message_sender ? message->receiver_user_id : message->sender_user_id);
  }
  out.status = message->message_status;
  out.isSelf = message->is_message_sender;
  out.needReadReceipt = message->need_read_receipt;
  out.isBroadcastMessage = message->IsBroadcastMessage();
  out.priority = message->message_priority;
  out.supportMessageExtension = message->support_message_extension;
  for (const auto& at : message->group_at_info_list) {
    if (at.is_at_all) {
      out.groupAtUserList.PushBack(V2KEVString(kNerova_MesssageAtALL));
    } else if (!at.user_id.empty()) {
      // A record naming nobody is no mention.
      out.groupAtUserList.PushBack(ConvertToV2KEVString(at.user_id));
    }
  }
  // Null entries are skipped, so an element's position in elemList can be lower than in the
  // engine's list.
  for (const auto& element : message->message_elements) {
    if (element) out.elemList.PushBack(ToV2KEVElem(*element, kept));
  }
  // Most messages carry neither: a default buffer is already empty.
  if (!message->local_custom_string.empty()) out.localCustomData = ConvertToV2KEVBuffer(message->local_custom_string);
  out.localCustomInt = message->local_custom_number;
  if (!message->cloud_custom_data.empty()) out.cloudCustomData = ConvertToV2KEVBuffer(message->cloud_custom_data);
  out.isExcludedFromUnreadCount = message->excluded_from_unread_count;
  out.isExcludedFromLastMessage = message->excluded_from_last_message;
  out.isExcludedFromContentModeration = message->excluded_from_content_moderation;
  out.hasRiskContent = message->IsIdentifiedAsRiskMessage();
  // Without this flag the push settings keep their defaults, whatever the record's push fields
  // contain.
  if (message->has_offline_push_info) {
    const auto& push = message->offline_push_info;
    V2KEVOfflinePushInfo& info = out.offlinePushInfo;
    borrow(&info.title, push.title);
    borrow(&info.desc, push.description);
    borrow(&info.ext, push.extension);
    // Any flag other than 0 disables the push. The way back writes 1, so a flag of 2 does not keep
    // its number.
    info.disablePush = push.push_flag != 0;
    // The Apple sound travels in the Apple settings; a message that names it
    // only beside the title (as this interface wrote it before) still shows
    // it.
    const im::APNSOfflinePushInfo& apns = push.apns_config;
    borrow(&info.iOSSound, apns.sound_file_path.empty() ? push.sound_file_path : apns.sound_file_path);
    info.iOSPushType = apns.push_type;
    // Only badge mode 1 means ignoring the badge; other modes show as false and go back as 0.
    info.ignoreIOSBadge = apns.badge_mode == 1;
    const im::AndroidOfflinePushInfo& android = push.android_config;
    borrow(&info.AndroidSound, android.sound_file_path);
    borrow(&info.AndroidOPPOChannelID, android.oppo_channel_id);
    borrow(&info.AndroidFCMChannelID, android.fcm_channel_id);
    borrow(&info.AndroidXiaoMiChannelID, android.xiaomi_channel_id);
    info.AndroidVIVOClassification = static_cast<int32_t>(android.vivo_classification);
    borrow(&info.AndroidVIVOCategory, android.vivo_category);
    borrow(&info.AndroidHuaWeiCategory, android.huawei_category);
  }
  // Only a revoked message names its revoker; the others keep the default,
  // which is what an empty record converts to.
  if (!message->revoker_info.user_id.empty()) out.revokerInfo = ConvertToV2KEVUserFullInfo(message->revoker_info);
  borrow(&out.revokeReason, message->revoke_reason);
}

// Starts from a clone of the value's record, if it has one, and writes the value's fields over it.
// Fields not written here come from the record alone: a change the app makes to timestamp, msgID
// or revokeReason does not reach the engine. The caller owns the result.
std::unique_ptr<im::Message> ConvertToIMMessage(const V2KEVMessage& message) {
  const im::Message* record = MessageRecordOf(message);
  std::unique_ptr<im::Message> out = record ? record->Clone() : std::make_unique<im::Message>();
  out->sequence = message.seq;
  out->random = message.random;
  out->sender_user_id = ConvertToStdString(message.sender);
  out->sender_user_info.nick_name = ConvertToStdString(message.nickName);
  out->sender_user_info.remark = ConvertToStdString(message.friendRemark);
  out->sender_group_member_info.name_card = ConvertToStdString(message.nameCard);
  out->sender_user_info.face_url = ConvertToStdString(message.faceURL);
  // A non-empty groupID decides for a group message, and userID is then not read. Otherwise the
  // receiver is userID only when the login user sent the message; in a received one userID names
  // the sender, so the receiver is asked from the engine and depends on who is logged in at the
  // time of the call.
  if (!message.groupID.Empty()) {
    out->group_id = ConvertToStdString(message.groupID);
  } else {
    out->receiver_user_id =
        message.isSelf ? ConvertToStdString(message.userID) : im::IMEngine::GetInstance()->GetLoginUserID();
  }
  out->message_status = message.status;
  out->is_message_sender = message.isSelf;
  // The read marks as the value knows them: the message's own, raised by
  // what IsRead and IsPeerRead learnt since.
  const MessageRecord* kept = KeptMessageRecord(message);
  // These replace the marks in the clone. A value that keeps no record has both as false.
  out->is_self_read = kept != nullptr && kept->self_read();
  out->is_peer_read = kept != nullptr && kept->peer_read();
  out->need_read_receipt = message.needReadReceipt;
  out->message_priority = message.priority;
  out->support_message_extension = message.supportMessageExtension;
  out->group_at_info_list = ConvertToIMGroupAtInfoList(message.groupAtUserList);
  // The clone already holds the record's elements. Without this, a message with one text would
  // come out with two, the old one in front.
  out->message_elements.clear();
  for (size_t i = 0; i < message.elemList.Size(); ++i) {
    if (message.elemList[i] != nullptr) out->message_elements.push_back(ToIMElement(*message.elemList[i]));
  }
  out->local_custom_string = ConvertToStdString(message.localCustomData);
  out->local_custom_number = message.localCustomInt;
  out->cloud_custom_data = ConvertToStdString(message.cloudCustomData);
  out->excluded_from_unread_count = message.isExcludedFromUnreadCount;
  out->excluded_from_last_message = message.isExcludedFromLastMessage;
  out->excluded_from_content_moderation = message.isExcludedFromContentModeration;
  const auto& push = message.offlinePushInfo;
  // Push settings count only with a title or a description. An extension, a sound or disablePush
  // alone is not carried over, and the flag is then cleared even if the clone had it set.
  if (!push.title.Empty() || !push.desc.Empty()) {
    im::MessageOfflinePushInfo& info = out->offline_push_info;
    info.title = ConvertToStdString(push.title);
    info.description = ConvertToStdString(push.desc);
    info.extension = ConvertToStdString(push.ext);
    info.push_flag = push.disablePush ? 1 : 0;
    // The sound stays beside the title too, where receivers of this
    // interface's earlier messages read it.
    info.sound_file_path = ConvertToStdString(push.iOSSound);
    // With the same text in both places, ConvertToV2KEVMessage finds the sound in the Apple
    // settings and needs its fallback only when that field is empty.
    info.apns_config.sound_file_path = info.sound_file_path;
    info.apns_config.push_type = push.iOSPushType;
    info.apns_config.badge_mode = push.ignoreIOSBadge ? 1 : 0;
    im::AndroidOfflinePushInfo& android = info.android_config;
    android.sound_file_path = ConvertToStdString(push.AndroidSound);
    android.oppo_channel_id = ConvertToStdString(push.AndroidOPPOChannelID);
    android.fcm_channel_id = ConvertToStdString(push.AndroidFCMChannelID);
    android.xiaomi_channel_id = ConvertToStdString(push.AndroidXiaoMiChannelID);
    android.vivo_classification = static_cast<uint32_t>(push.AndroidVIVOClassification);
    android.vivo_category = ConvertToStdString(push.AndroidVIVOCategory);
    android.huawei_category = ConvertToStdString(push.AndroidHuaWeiCategory);
    out->has_offline_push_info = true;
  } else {
    out->has_offline_push_info = false;
  }
  return out;
}

// Only 1 and 2 are matched; 0 and any unknown number count as logged out.
V2KEVLoginStatus ConvertToV2KEVLoginStatus(uint32_t status) {
  switch (status) {
    case 1: return V2KEV_STATUS_LOGINED;
    case 2: return V2KEV_STATUS_LOGINING;
    default: return V2KEV_STATUS_LOGOUT;
  }
}

// Levels 1 and 3 to 6 keep their number. The rest fall to 0, including the gap at 2 and anything
// above 6: 4 stays 4, while 2 and 7 give 0.
int32_t ConvertToIMLogLevel(int32_t level) {
  switch (level) {
    case 1: case 3: case 4: case 5: case 6: return level;
    default: return 0;
  }
}
