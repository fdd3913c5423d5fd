// MessageSender: the media uploads and the relay of large merged lists.
#include <utility>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_relay_codec.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/message/relay/message_relay.h"
#include "core/message/send/message_sender.h"
#include "core/model/element/relay_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "core/services/qorm/qorm_helper.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

// Turns the local media files of an outgoing message into uploaded references, and moves a large
// merged list out of the request body. StartUploads records each upload in the task's
// upload_table; OnUploadDone writes the answer into the element, strikes the entry and sends the
// request once the table is empty. CheckRelay takes the other road: it measures the encoded
// message and either sends it directly or waits for OnRelayUploaded to supply keys. Failures met
// on either road store code and text in the task, set the failed status and go through
// SendMessageComplete, so the stored row is settled as well.
constexpr int32_t kSenderMediaStatusFailed = 3;
constexpr uint32_t kUploadImage = 1;
constexpr uint32_t kUploadVideo = 2;
constexpr uint32_t kUploadSound = 3;
constexpr uint32_t kUploadFile = 255;
// Compared with file_kind in an upload's results, while the kUpload values above are passed to
// UploadFile. Both sets must keep their own numbers.
constexpr uint32_t kResultImage = 1;
constexpr uint32_t kResultVideo = 2;
constexpr uint32_t kImageOrigin = 1;
constexpr uint32_t kImageThumb = 2;
constexpr uint32_t kImageLarge = 4;

// One file to upload for an element; a video yields two of these, other media elements one.
struct UploadFile {
  std::string path;
  uint32_t kind = 0;
  // False only for a video's snapshot: both files of a video share one element index, so the
  // caller would otherwise see two unrelated byte counts mixed under that index.
  bool reports_progress = true;
};

// The files of one element, in upload order.
std::vector<UploadFile> FilesOf(const im::MessageBaseElement& element) {
  // The casts are unchecked and rely on element_type naming the real class of the element. A type
  // not listed here yields no files, so it starts no upload.
  switch (element.element_type) {
    case im::kElementTypeImage:
      return {{static_cast<const im::ImageElement&>(element).origin_image_file_path, kUploadImage, true}};
    case im::kElementTypeSound:
      return {{static_cast<const im::SoundElement&>(element).file_path, kUploadSound, true}};
    case im::kElementTypeVideo: {
      const auto& video = static_cast<const im::VideoElement&>(element);
      return {{video.snapshot_file_path, kUploadImage, false}, {video.video_file_path, kUploadVideo, true}};
    }
    case im::kElementTypeFile:
      return {{static_cast<const im::FileElement&>(element).file_path, kUploadFile, true}};
    default:
      return {};
  }
}

// Files one result under the variant named by its image_type; any other type is ignored. Local
// path and format are taken from the origin result alone, because the uploaded file is the origin
// image.
void FillImage(im::ImageElement* image, const std::string& path, const QormUploadResult& result) {
  if (result.image_type == kImageOrigin) {
    image->origin_image_uuid = result.uuid;
    image->origin_image_url = result.url;
    image->origin_image_file_size = static_cast<uint32_t>(result.size);
    image->origin_image_width = result.width;
    image->origin_image_height = result.height;
    image->format = static_cast<int32_t>(result.image_format);
    image->origin_image_file_path = path;
  } else if (result.image_type == kImageThumb) {
    image->thumb_image_uuid = result.uuid;
    image->thumb_image_url = result.url;
    image->thumb_image_file_size = static_cast<uint32_t>(result.size);
    image->thumb_image_width = result.width;
    image->thumb_image_height = result.height;
  } else if (result.image_type == kImageLarge) {
    image->large_image_uuid = result.uuid;
    image->large_image_url = result.url;
    image->large_image_file_size = static_cast<uint32_t>(result.size);
    image->large_image_width = result.width;
    image->large_image_height = result.height;
  }
}

// Applies every result of one finished upload to its element. When several results match, the last
// one sets the plain fields, while the download URLs are appended one after another.
void FillElement(im::Message* message, im::MessageBaseElement* element, const std::string& path,
                 const std::vector<QormUploadResult>& results) {
  const uint32_t business_id = GetUploadConversationType(message->message_type);
  for (const QormUploadResult& result : results) {
    switch (element->element_type) {
      case im::kElementTypeImage:
        FillImage(static_cast<im::ImageElement*>(element), path, result);
        break;
      case im::kElementTypeSound: {
        auto* sound = static_cast<im::SoundElement*>(element);
        sound->uuid = result.uuid;
        sound->file_size = static_cast<uint32_t>(result.size);
        sound->business_id = business_id;
        sound->sound_download_url.push_back(result.url);
        sound->file_path = path;
        break;
      }
      case im::kElementTypeVideo: {
        auto* video = static_cast<im::VideoElement*>(element);
        // The snapshot goes up as an image, so its results are told from the video's by file_kind.
        // Other image variants are skipped, because the element has fields for one snapshot only.
        if (result.file_kind == kResultImage && result.image_type == kImageOrigin) {
          video->snapshot_uuid = result.uuid;
          video->snapshot_file_size = static_cast<uint32_t>(result.size);
          video->snapshot_width = result.width;
          video->snapshot_height = result.height;
          video->snapshot_download_url.push_back(result.url);
          video->snapshot_file_path = path;
        } else if (result.file_kind == kResultVideo) {
          video->video_uuid = result.uuid;
          video->video_file_size = static_cast<uint32_t>(result.size);
          video->video_download_url.push_back(result.url);
          video->video_file_path = path;
        }
        break;
      }
      case im::kElementTypeFile: {
        auto* file = static_cast<im::FileElement*>(element);
        file->file_uuid = result.uuid;
        file->file_size = static_cast<uint32_t>(result.size);
        file->business_id = business_id;
        file->file_download_url.push_back(result.url);
        file->file_path = path;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

// Starts all uploads at once, without waiting for one before the next. With a text element at
// index 0 and a video at index 1, the text adds nothing and the video adds two table entries, both
// with value 1; the request goes out after both have answered.
bool MessageSender::StartUploads(const TaskPtr& task) {
  im::Message* message = task->message.get();
  const bool group = message->message_type == 2;
  for (uint32_t index = 0; index < message->message_elements.size(); ++index) {
    const im::MessageBaseElement* element = message->message_elements[index].get();
    if (element == nullptr) continue;
    for (const UploadFile& file : FilesOf(*element)) {
      task->has_upload = true;
      std::string region;
      // The region is looked up per conversation, by group ID with type 2 or by receiver ID with
      // type 1. Without is_message_sender no lookup is made.
      if (message->is_message_sender) {
        region = SystemConfig::GetInstance()->GetQormSaveRegionForConversation(
            group ? 2 : 1, group ? message->group_id : message->receiver_user_id);
      }
      QormHelper::ProgressCallback progress;
      if (file.reports_progress) {
        progress = base::BindRepeating(&MessageSender::OnUploadProgress, weak_factory_.GetWeakPtr(), task->unique_id,
                                       task->serial);
      }
      // The upload ID is known only once this call returns, so the callbacks receive it as an
      // argument instead of having it bound. The path is bound because the results do not bring it
      // back to FillElement.
      const uint64_t upload_id = qorm()->UploadFile(
          file.path, file.kind, region, group ? 1 : 0, std::move(progress),
          base::BindOnce(&MessageSender::OnUploadDone, weak_factory_.GetWeakPtr(), task->unique_id, task->serial,
                         file.path));
      task->upload_table[upload_id] = index;
    }
  }
  return task->has_upload;
}

void MessageSender::OnUploadProgress(std::string unique_id, uint64_t serial, uint64_t upload_id, uint64_t current,
                                     uint64_t total) {
  TaskPtr task = FindTask(unique_id, serial);
  // A caller may pass no progress callback; running an empty one must be avoided.
  if (task == nullptr || !task->progress) return;
  auto found = task->upload_table.find(upload_id);
  // An upload that has finished or been dropped has no entry any more, so its late progress is not
  // reported.
  if (found == task->upload_table.end()) return;
  // The caller hears the element's index in the message, not the upload ID.
  task->progress.Run(found->second, static_cast<uint32_t>(current), static_cast<uint32_t>(total));
}

void MessageSender::OnUploadDone(std::string unique_id, uint64_t serial, std::string path, uint64_t upload_id,
                                 int32_t code, const std::string& text, const std::vector<QormUploadResult>& results) {
  if (code != 0) NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, text.c_str());
  TaskPtr task = FindTask(unique_id, serial);
  // The task is looked up again by ID and serial, so an answer to a cancelled send cannot touch a
  // newer send of the same message.
  if (task == nullptr) return;
  if (task->upload_table.empty()) {
    tasks_.erase(unique_id);
    return;
  }
  auto found = task->upload_table.find(upload_id);
  if (found == task->upload_table.end()) return;
  const uint32_t index = found->second;
  if (code != 0) {
    // The first failure ends the send: the other files of the message are
    // not needed any more.
    for (const auto& [other, element_index] : task->upload_table) {
      if (other != upload_id) qorm()->Cancel(other);
    }
    task->upload_table.clear();
    // Code and text must be in the task before SendMessageComplete runs, since it takes only the
    // task.
    task->error_code = code;
    task->error_message = text;
    task->message->message_status = kSenderMediaStatusFailed;
    return SendMessageComplete(task);
  }
  if (index < task->message->message_elements.size() && task->message->message_elements[index] != nullptr) {
    FillElement(task->message.get(), task->message->message_elements[index].get(), path, results);
  }
  // Struck only after the element is filled, so an empty table means that every element already
  // holds its results.
  task->upload_table.erase(found);
  // Uploads may finish in any order; the last one to answer triggers the request.
  if (task->upload_table.empty()) SendMessageRequest(task);
}

// Decides by size how the first merged element travels; later ones are not looked at. Messages
// without such an element, or with an empty list, go straight to the request.
void MessageSender::CheckRelay(const TaskPtr& task) {
  im::Message* message = task->message.get();
  im::RelayElement* merger = nullptr;
  for (auto& element : message->message_elements) {
    if (element != nullptr && element->element_type == im::kElementTypeMerger) {
      merger = static_cast<im::RelayElement*>(element.get());
      break;
    }
  }
  if (merger == nullptr || merger->message_list.empty()) return SendMessageRequest(task);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> buffer = MessageRelayCodec().EncodeMessageList(merger->message_list);
  if (buffer == nullptr) {
    // Never send a merged message that carries neither its list nor a key.
    task->error_code = kInvalidParameterCode;
    task->error_message = "invalid merged message list";
    message->message_status = kSenderMediaStatusFailed;
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", task->error_code, task->error_message.c_str());
    return SendMessageComplete(task);
  }
  // The list is placed inline first, so that the encoding below measures the message as it would
  // really be sent. On the direct path it stays there.
  merger->relay_buffer = std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size());
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageSenderCodec().Encode(*message);
  // The encoded body serves only for its size. A failed encoding counts as 0 and therefore takes
  // the direct path.
  const size_t size = body != nullptr ? body->size() : 0;
  // The bound itself already relays: a body of 11263 bytes is sent directly, one of 11264 goes to
  // the relay.
  if (size < kRelayThreshold) return SendMessageRequest(task);
  NEROVA_LOG(kLogInfo, "forward merged message, buffer size is %d byte", static_cast<int>(size));
  // The inline copy must go before relaying, or the request would still carry the large list
  // beside the keys that replace it.
  merger->relay_buffer.clear();
  if (message_relay_upload_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid message_relay_upload_");
    // The row says "sending" by now: end it as failed.
    task->error_code = kNotInitializedCode;
    task->error_message = "message_relay_upload_ is null";
    message->message_status = kSenderMediaStatusFailed;
    return SendMessageComplete(task);
  }
  message_relay_upload_->UploadMessageList(
      merger->message_list, base::BindOnce(&MessageSender::OnRelayUploaded, weak_factory_.GetWeakPtr(), task));
}

void MessageSender::OnRelayUploaded(TaskPtr task, int32_t code, const std::string& text, const std::string& pb_key,
                                    const std::string& json_key) {
  // Holding the task does not mean the send is still under way: cancel, logout or completion may
  // have come first, and the completion must not run twice.
  if (task->ended) return;
  if (code != 0) {
    task->error_code = code;
    task->error_message = text;
    task->message->message_status = kSenderMediaStatusFailed;
    return SendMessageComplete(task);
  }
  // Stops at the first merged element, the same one CheckRelay chose, so the keys land where the
  // list was taken from.
  for (auto& element : task->message->message_elements) {
    if (element != nullptr && element->element_type == im::kElementTypeMerger) {
      auto* merger = static_cast<im::RelayElement*>(element.get());
      merger->relay_pb_key = pb_key;
      merger->relay_json_key = json_key;
      break;
    }
  }
  SendMessageRequest(task);
}
