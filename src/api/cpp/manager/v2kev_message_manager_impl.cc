/*
 * Builds messages from app arguments and hands them to the engine for sending. A factory checks
 * its input, fills a core element or message on the calling thread and converts it to interface
 * form; a refusal is logged and yields a default-constructed message. The factories that start
 * from an existing message convert it to core form, change one field and convert it back.
 * SendMessage does a further conversion, sets the routing fields, starts the send and copies the
 * returned key into the caller's message, while progress and result are posted to the captured
 * callback. Listener registrations pass to a weakly held observer.
 */
#include "api/cpp/manager/v2kev_message_manager_impl.h"

#include <utility>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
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
#include "platform/system/device_info.h"

namespace {

// Used for the log and post helpers in this file.
constexpr char kMessageManagerImplFile[] = "V2KEVMessageManagerImpl.cpp";
// More messages than this refuse the whole merge, whereas surplus or overlong abstracts are
// trimmed and the merge goes on.
constexpr size_t kMaxMergedMessages = 300;
constexpr size_t kMaxAbstracts = 5;
// Counted in UTF-8 bytes, not characters: 100 bytes hold 100 ASCII letters, but only 33 characters
// of three bytes each.
constexpr size_t kMaxAbstractBytes = 100;

// Factories have no callback to answer, so the reason goes to the log only and the caller receives
// a default message. The function name and the text identify the failed check.
V2KEVMessage Reject(const char* function, const char* text) {
  v2kev::LogError(kMessageManagerImplFile, function, __LINE__, text);
  return V2KEVMessage();
}

// A new message holding |element| as its only element, in interface form.
V2KEVMessage WrapElement(std::unique_ptr<im::MessageBaseElement> element) {
  im::Message message;
  message.message_elements.push_back(std::move(element));
  return ConvertToV2KEVMessage(&message);
}

// The largest length of at most |limit| bytes that ends between two UTF-8
// characters of |text|: a cut inside a character would leave a broken
// sequence that turns the whole text unreadable for the receivers.
size_t Utf8CutBefore(const std::string& text, size_t limit) {
  // limit must not exceed text.size(), because text[cut] is read. The one caller cuts only texts
  // longer than the limit. A byte whose top two bits are 10 continues a character, so the cut
  // moves back until it stands on a first byte. With limit 100 and a three-byte character at bytes
  // 99 to 101, text[100] is a continuation and text[99] is not, so the result is 99 and the
  // character is dropped whole. If a character starts at byte 100, the cut stays at 100.
  size_t cut = limit;
  // A character is at most four bytes: at most three continuation bytes to
  // step back over.
  for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i) --cut;
  // The loop makes at most three steps, so the result lies between limit - 3 and limit even for
  // input that is not valid UTF-8.
  return cut;
}

// One group tips element anywhere in the list is enough. Null entries are skipped, since elemList
// holds pointers, and a message without elements gives false.
bool HasGroupTips(const V2KEVMessage& message) {
  for (size_t i = 0; i < message.elemList.Size(); ++i) {
    if (message.elemList[i] != nullptr && message.elemList[i]->elemType == V2KEV_ELEM_TYPE_GROUP_TIPS) return true;
  }
  return false;
}

// The text of the first reason |message| cannot be forwarded, or null.
const char* ForwardRefusal(const V2KEVMessage& message) {
  // The status is tested first, so an unsent message with group tips is refused for its status.
  // The returned texts are string literals, so the pointer stays valid for the caller to log.
  if (message.status != V2KEV_MSG_STATUS_SEND_SUCC) return "message status must be V2KEV_MSG_STATUS_SEND_SUCC";
  if (HasGroupTips(message)) return "group tips message is not support";
  return nullptr;
}

}  // namespace

// Keeps a weak reference only, so this object does not prolong the observer's life.
V2KEVMessageManagerImpl::V2KEVMessageManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer)
    : observer_(observer) {}

V2KEVMessageManagerImpl::~V2KEVMessageManagerImpl() = default;

void V2KEVMessageManagerImpl::AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) {
  // lock() holds the observer alive for the length of the call. If it is already gone, the
  // registration is dropped silently.
  if (auto observer = observer_.lock()) observer->AddAdvancedMsgListener(listener);
}

void V2KEVMessageManagerImpl::RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) {
  if (auto observer = observer_.lock()) observer->RemoveAdvancedMsgListener(listener);
}

V2KEVMessage V2KEVMessageManagerImpl::CreateTextMessage(const V2KEVString& text) {
  // Checked before the element is created, so a refused call allocates no element.
  if (text.Empty()) return Reject("CreateTextMessage", "text is empty");
  auto element = std::make_unique<im::TextElement>();
  element->content = ConvertToStdStringUntilNul(text);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateTextAtMessage(const V2KEVString& text,
                                                          const NQV2KEVStringVector& atUserList) {
  if (text.Empty()) return Reject("CreateTextAtMessage", "text is empty");
  if (atUserList.Empty()) return Reject("CreateTextAtMessage", "atUserList is empty");
  auto element = std::make_unique<im::TextElement>();
  element->content = ConvertToStdStringUntilNul(text);
  // WrapElement is not used here: the @ list belongs to the message and not to the element, and it
  // must be set before the conversion to interface form.
  im::Message message;
  message.message_elements.push_back(std::move(element));
  message.group_at_info_list = ConvertToIMGroupAtInfoList(atUserList);
  return ConvertToV2KEVMessage(&message);
}

V2KEVMessage V2KEVMessageManagerImpl::CreateCustomMessage(const V2KEVBuffer& data) {
  if (data.Size() == 0) return Reject("CreateCustomMessage", "data is empty");
  auto element = std::make_unique<im::CustomElement>();
  // The payload goes through ConvertToStdString and not the UntilNul variant used for texts,
  // because a buffer of bytes may contain zeros.
  element->data = ConvertToStdString(data);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateCustomMessage(const V2KEVBuffer& data, const V2KEVString& description,
                                                          const V2KEVString& extension) {
  // Only data is required; description and extension may be empty.
  if (data.Size() == 0) return Reject("CreateCustomMessage", "data is empty");
  auto element = std::make_unique<im::CustomElement>();
  element->data = ConvertToStdString(data);
  element->description = ConvertToStdStringUntilNul(description);
  element->extension = ConvertToStdStringUntilNul(extension);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateImageMessage(const V2KEVString& imagePath) {
  // Tests the path text only. The file is not opened here, so a path to a missing file still
  // yields a message.
  if (imagePath.Empty()) return Reject("CreateImageMessage", "imagePath invalid");
  auto element = std::make_unique<im::ImageElement>();
  element->origin_image_file_path = ConvertToStdStringUntilNul(imagePath);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateSoundMessage(const V2KEVString& audioFilePath, uint32_t duration) {
  if (audioFilePath.Empty()) return Reject("CreateSoundMessage", "audioFilePath invalid");
  auto element = std::make_unique<im::SoundElement>();
  element->file_path = ConvertToStdStringUntilNul(audioFilePath);
  // Stored as given; neither range nor agreement with the audio file is checked.
  element->duration = duration;
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateVideoMessage(const V2KEVString& videoFilePath, const V2KEVString& type,
                                                         uint32_t duration, const V2KEVString& snapshotPath) {
  // The checks run in parameter order and the first one that fails decides the log text. duration
  // has no check.
  if (videoFilePath.Empty()) return Reject("CreateVideoMessage", "videoFilePath invalid");
  if (type.Empty()) return Reject("CreateVideoMessage", "type is empty");
  if (snapshotPath.Empty()) return Reject("CreateVideoMessage", "snapshotPath invalid");
  auto element = std::make_unique<im::VideoElement>();
  element->video_file_path = ConvertToStdStringUntilNul(videoFilePath);
  element->video_type = ConvertToStdStringUntilNul(type);
  element->video_duration = duration;
  element->snapshot_file_path = ConvertToStdStringUntilNul(snapshotPath);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateFileMessage(const V2KEVString& filePath, const V2KEVString& fileName) {
  if (filePath.Empty()) return Reject("CreateFileMessage", "filePath invalid");
  // The name is required separately and is not derived from filePath.
  if (fileName.Empty()) return Reject("CreateFileMessage", "fileName is empty");
  auto element = std::make_unique<im::FileElement>();
  element->file_path = ConvertToStdStringUntilNul(filePath);
  element->file_name = ConvertToStdStringUntilNul(fileName);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateLocationMessage(const V2KEVString& desc, double longitude,
                                                            double latitude) {
  // No check and no refusal: an empty description is accepted, and the coordinates are stored as
  // they come.
  auto element = std::make_unique<im::LocationElement>();
  element->description = ConvertToStdStringUntilNul(desc);
  element->longitude = longitude;
  element->latitude = latitude;
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateFaceMessage(uint32_t index, const V2KEVBuffer& data) {
  auto element = std::make_unique<im::FaceElement>();
  // The core field is signed. Indexes up to 2147483647 keep their value; a larger one does not fit
  // and comes out negative on two's complement platforms.
  element->index = static_cast<int32_t>(index);
  element->data = ConvertToStdString(data);
  return WrapElement(std::move(element));
}

V2KEVMessage V2KEVMessageManagerImpl::CreateMergerMessage(const NQV2KEVMessageVector& messageList,
                                                          const V2KEVString& title,
                                                          const NQV2KEVStringVector& abstractList,
                                                          const V2KEVString& compatibleText) {
  // Both ends are inclusive: 1 and 300 messages pass, 0 and 301 are refused.
  if (messageList.Empty() || messageList.Size() > kMaxMergedMessages) {
    return Reject("CreateMergerMessage", "messageList invalid, the number of messageList must be between 1 and 300");
  }
  if (compatibleText.Empty()) {
    return Reject("CreateMergerMessage", "compatibleText invalid, compatibleText cannot be nil");
  }
  // Every message is checked before anything is built, so a single unfit one refuses the whole
  // merge and no partial result appears.
  for (size_t i = 0; i < messageList.Size(); ++i) {
    if (const char* refusal = ForwardRefusal(messageList[i])) return Reject("CreateMergerMessage", refusal);
  }
  auto element = std::make_unique<im::RelayElement>();
  // The title is optional; when empty, the element keeps its default.
  if (!title.Empty()) element->title = ConvertToStdStringUntilNul(title);
  // Stops after five abstracts without an error: from seven given, the first five are kept.
  for (size_t i = 0; i < abstractList.Size() && element->abstract_list.size() < kMaxAbstracts; ++i) {
    std::string abstract = ConvertToStdString(abstractList[i]);
    // The size test comes first because Utf8CutBefore reads the byte at the limit. A text of
    // exactly 100 bytes is left alone, while one of 101 is cut to between 97 and 100.
    if (abstract.size() > kMaxAbstractBytes) abstract.resize(Utf8CutBefore(abstract, kMaxAbstractBytes));
    element->abstract_list.push_back(std::move(abstract));
  }
  element->compatible_text = ConvertToStdStringUntilNul(compatibleText);
  // The order of messageList becomes the order inside the merged message.
  for (size_t i = 0; i < messageList.Size(); ++i) element->message_list.push_back(ConvertToIMMessage(messageList[i]));
  im::Message message;
  message.message_elements.push_back(std::move(element));
  message.is_forward = true;
  return ConvertToV2KEVMessage(&message);
}

V2KEVMessage V2KEVMessageManagerImpl::CreateForwardMessage(const V2KEVMessage& message) {
  if (const char* refusal = ForwardRefusal(message)) return Reject("CreateForwardMessage", refusal);
  auto core = ConvertToIMMessage(message);
  // The flag is set on the converted core message, since the source is const. The app gets a new
  // message carrying the mark.
  core->is_forward = true;
  return ConvertToV2KEVMessage(core.get());
}

V2KEVMessage V2KEVMessageManagerImpl::CreateTargetedGroupMessage(const V2KEVMessage& message,
                                                                 const NQV2KEVStringVector& receiverList) {
  if (receiverList.Empty()) return Reject("CreateTargetedGroupMessage", "receiverList can not be empty");
  // Targeting members and @ mentions exclude each other. SendMessage applies the same rule when it
  // turns a receiver into a target.
  if (!message.groupAtUserList.Empty()) {
    return Reject("CreateTargetedGroupMessage", "targeted group message does not support group @ message");
  }
  auto core = ConvertToIMMessage(message);
  // Replaces a receiver list the message may already carry; the two are not merged.
  core->target_group_member_user_id_list = ConvertToStdStringVector(receiverList);
  return ConvertToV2KEVMessage(core.get());
}

V2KEVMessage V2KEVMessageManagerImpl::CreateAtSignedGroupMessage(const V2KEVMessage& message,
                                                                 const NQV2KEVStringVector& atUserList) {
  if (atUserList.Empty()) return Reject("CreateAtSignedGroupMessage", "atUserList can not be empty");
  auto core = ConvertToIMMessage(message);
  // Replaces an earlier @ list instead of adding to it, so the caller has to pass all the users to
  // mention.
  core->group_at_info_list = ConvertToIMGroupAtInfoList(atUserList);
  return ConvertToV2KEVMessage(core.get());
}

// Sends to a group if groupID is set, otherwise to one user. The two refusals answer OnError
// directly on the calling thread and return an empty string without reaching the engine. Otherwise
// the method returns the message ID at once, while the outcome is posted to the callback. message
// is both input and output: it receives the push settings before the send and the identity fields
// after it.
V2KEVString V2KEVMessageManagerImpl::SendMessage(V2KEVMessage& message, const V2KEVString& receiver,
                                                 const V2KEVString& groupID, V2KEVMessagePriority priority,
                                                 bool onlineUserOnly, const V2KEVOfflinePushInfo& offlinePushInfo,
                                                 V2KEVSendCallback* callback) {
  if (receiver.Empty() && groupID.Empty()) {
    if (callback != nullptr) callback->OnError(6017, "receiver and groupID must set one");
    return V2KEVString();
  }
  // Must come before the conversion, or the core message would miss these settings. It also means
  // that message keeps them if the @ check below refuses the send.
  message.offlinePushInfo = offlinePushInfo;
  std::unique_ptr<im::Message> core = ConvertToIMMessage(message);
  if (!groupID.Empty()) {
    // groupID decides the route even when receiver is set too. With group "g1" and receiver "u1"
    // the message has type 2 and the target list {"u1"}; if it already targets "u2", the list
    // stays {"u2"} and receiver is ignored.
    core->message_type = 2;
    core->group_id = ConvertToStdString(groupID);
    core->message_priority = static_cast<int32_t>(priority);
    // A receiver aims the group message at that one member, unless the
    // message already names its receivers.
    if (!receiver.Empty() && core->target_group_member_user_id_list.empty()) {
      // The counterpart of the check in CreateTargetedGroupMessage, needed because the target is
      // only being added now.
      if (!core->group_at_info_list.empty()) {
        if (callback != nullptr) callback->OnError(6017, "targeted group message does not support group @ message");
        return V2KEVString();
      }
      core->target_group_member_user_id_list.push_back(ConvertToStdString(receiver));
    }
  } else {
    // priority is not applied on this route; it is written to the core message for group sends
    // only.
    core->message_type = 1;
    core->receiver_user_id = ConvertToStdString(receiver);
  }
  core->SetOnlineOnly(onlineUserOnly);
  core->platform = static_cast<int32_t>(platform::GetPlatform());

  // The identity is taken here, on the app's thread, so that an object
  // built later at the callback's address never receives this send's reports.
  const auto ref = v2kev::Capture(callback);
  // Truncated to a whole percent: 1 of 3 gives 33 and 2 of 3 gives 66. The product is taken in
  // float because current * 100 in 32 unsigned bits would wrap once current exceeds 42949672.
  auto on_progress = [ref](uint32_t /*index*/, uint32_t current, uint32_t total) {
    // With no callback object there is nobody to tell, so each report ends before the arithmetic
    // and the post.
    if (ref.object == nullptr) return;
    // A transfer of no bytes reports 0 rather than a division by zero.
    const uint32_t percent =
        total == 0 ? 0 : static_cast<uint32_t>(static_cast<float>(current) * 100.0f / static_cast<float>(total));
    // percent is copied into the closure, which runs after this function has returned.
    v2kev::PostToCallback(kMessageManagerImplFile, ref, [percent](V2KEVSendCallback* cb) { cb->OnProgress(percent); });
  };
  auto on_result = [ref](int32_t code, const std::string& desc, std::unique_ptr<im::Message> sent) {
    // A failure reports its code and text only: the message it hands back
    // (a refused one may be huge) is not converted.
    if (code != 0) {
      // Converted before posting, so the closure owns its text and does not refer to desc, which
      // is only a reference parameter.
      V2KEVString text = ConvertToV2KEVString(desc);
      v2kev::PostToCallback(kMessageManagerImplFile, ref, [code, text](V2KEVSendCallback* cb) { cb->OnError(code, text); });
      return;
    }
    // Converted here, on the engine's thread: the main queue only delivers.
    // Built in place and shared, never copied (a copy clones the engine
    // record).
    auto value = std::make_shared<V2KEVMessage>();
    // Reads from sent, which this lambda owns and which is destroyed when it returns. The delivery
    // therefore relies on value alone.
    ConvertToV2KEVMessage(sent.get(), value.get());
    // Copies of the closure share one message through the pointer, and const keeps the delivery to
    // reading. The message lives until the last copy is gone, so a callback that wants it longer
    // must copy it inside OnSuccess.
    v2kev::PostToCallback(kMessageManagerImplFile, ref, [value = std::shared_ptr<const V2KEVMessage>(std::move(value))](
                                          V2KEVSendCallback* cb) { cb->OnSuccess(*value); });
  };
  // core is given away here and must not be used afterwards. The returned result is the immediate
  // answer with the key and sender data, separate from on_result, which reports how the send
  // ended.
  const im::MessageResult result =
      im::IMEngine::GetInstance()->SendMessage(std::move(core), std::move(on_progress), std::move(on_result));

  const im::MessageKey& key = result.message_key;
  message.sender = ConvertToV2KEVString(key.sender_user_id);
  // server_time is preferred and client_time stands in while it is 0: with 0 and 1700 the
  // timestamp is 1700.
  message.timestamp = static_cast<int64_t>(key.server_time != 0 ? key.server_time : key.client_time);
  message.random = key.random;
  message.nickName = ConvertToV2KEVString(result.sender_info.nick_name);
  message.faceURL = ConvertToV2KEVString(result.sender_info.face_url);
  // Set regardless of how the send will end. This method does not update the app's object again;
  // the state after a successful send is in the message given to OnSuccess.
  message.status = V2KEV_MSG_STATUS_SENDING;
  // Derived from the same key as sender, timestamp and random, so the returned ID belongs to those
  // fields.
  message.msgID = ConvertToV2KEVString(key.GetMessageUniqueID());
  return message.msgID;
}
