// The operations of message elements that reach the engine: downloads with
// progress, the URL getters, speech to text and the merged messages of a
// merger element. They log under "V2KEVMessage.cpp". The URL getters answer
// on the calling thread; every engine answer is converted where the engine
// gives it and posted to the main queue under the callback's liveness check.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "core/engine/im_engine.h"
#include "core/model/element/relay_element.h"
#include "core/model/history/download_param.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "nerova/V2KEVMessage.h"

namespace {

constexpr char kElementOperationsFile[] = "V2KEVMessage.cpp";
// These codes go into DownloadParam::type and tell the engine which resource of an element is
// wanted. Snapshot is 0, a real choice and not a mark for an unset type.
constexpr uint32_t kDownloadFile = 1;
constexpr uint32_t kDownloadVideo = 2;
constexpr uint32_t kDownloadSound = 3;
constexpr uint32_t kDownloadSnapshot = 0;

// The engine's form of |element|, of the element's own class.
template <typename T>
std::unique_ptr<T> EngineElement(const V2KEVElem& element) {
  // T must be the engine class that the conversion yields for this element: static_cast checks
  // nothing at run time, and a wrong T is undefined behaviour. release() gives up the base pointer
  // and the new unique_ptr takes it over at once, so exactly one owner frees the object.
  return std::unique_ptr<T>(static_cast<T*>(ConvertToIMElement(element).release()));
}

const std::string* FirstUrl(const std::vector<std::string>& urls) { return urls.empty() ? nullptr : &urls.front(); }

// Answers at once with the first URL (up to its first NUL), or the refusal.
void AnswerUrl(V2KEVValueCallback<V2KEVString>* callback, const std::string* url, const char* no_url_text) {
  if (url == nullptr) return v2kev::RejectNow(callback, no_url_text);
  callback->OnSuccess(V2KEVString(url->c_str()));
}

// The shared tail of the download methods. One captured reference serves both lambdas, which copy
// it. A null callback is accepted here because DownloadImage passes one through; the other callers
// return earlier.
void Download(im::DownloadParam param, V2KEVDownloadCallback* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->DownloadMessageElement(
      param,
      [ref](int32_t, const std::string&, uint32_t current, uint32_t total) {
        // Byte counts as the engine gives them, not a percentage.
        v2kev::PostToCallback(kElementOperationsFile, ref,
                              [current, total](V2KEVDownloadCallback* cb) { cb->OnDownloadProgress(current, total); });
      },
      [ref](int32_t code, const std::string& text) {
        // A nonzero code ends the download with the error text. Returning here keeps a failure
        // from also being posted as a success.
        if (code != 0) return v2kev::PostError(kElementOperationsFile, ref, code, text);
        v2kev::PostSuccess(kElementOperationsFile, ref);
      });
}

}  // namespace

void V2KEVImage::DownloadImage(const V2KEVString& path, V2KEVDownloadCallback* callback) {
  // Runs without a callback as well: only the reports are dropped.
  im::DownloadParam param;
  // The URL and uuid come from the image's own fields, not from an engine element, so no obj_ptr
  // is needed. type and business_id are not set here and keep the defaults of DownloadParam.
  param.url = ConvertToStdString(url);
  param.uuid = ConvertToStdString(uuid);
  param.path = ConvertToStdString(path);
  Download(std::move(param), callback);
}

void V2KEVSoundElem::GetUrl(V2KEVValueCallback<V2KEVString>* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is null");
  // The engine element is a temporary that lives until the end of this full statement, so the URL
  // pointer stays valid while AnswerUrl copies the text. Storing the pointer first and calling
  // AnswerUrl in a later statement would leave it dangling.
  AnswerUrl(callback, FirstUrl(EngineElement<im::SoundElement>(*this)->sound_download_url), "url size is 0");
}

void V2KEVSoundElem::DownloadSound(const V2KEVString& path, V2KEVDownloadCallback* callback) {
  if (callback == nullptr) return;
  auto sound = EngineElement<im::SoundElement>(*this);
  im::DownloadParam param;
  // A missing URL does not stop the download: param.url is left as constructed and the request
  // still goes out with uuid, type and business_id.
  if (const std::string* first = FirstUrl(sound->sound_download_url)) param.url = *first;
  param.uuid = sound->uuid;
  param.type = kDownloadSound;
  param.business_id = sound->business_id;
  param.path = ConvertToStdString(path);
  Download(std::move(param), callback);
}

void V2KEVSoundElem::ConvertVoiceToText(const V2KEVString& language, V2KEVValueCallback<V2KEVString>* callback) {
  if (callback == nullptr) return;
  auto sound = EngineElement<im::SoundElement>(*this);
  const std::string* url = FirstUrl(sound->sound_download_url);
  // Unlike the download, speech to text is refused without a URL. That happens at once, on the
  // calling thread, before a callback reference is captured.
  if (url == nullptr) return v2kev::RejectNow(callback, "sound url is empty");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->ConvertVoiceToText(
      *url, ConvertToStdString(language), [ref](int32_t code, const std::string& text, const std::string& result) {
        if (code != 0) return v2kev::PostError(kElementOperationsFile, ref, code, text);
        v2kev::PostValue(kElementOperationsFile, ref, ConvertToV2KEVString(result));
      });
}

void V2KEVVideoElem::GetVideoUrl(V2KEVValueCallback<V2KEVString>* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  AnswerUrl(callback, FirstUrl(EngineElement<im::VideoElement>(*this)->video_download_url), "urls size is 0");
}

void V2KEVVideoElem::GetSnapshotUrl(V2KEVValueCallback<V2KEVString>* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  AnswerUrl(callback, FirstUrl(EngineElement<im::VideoElement>(*this)->snapshot_download_url), "urls size is 0");
}

void V2KEVVideoElem::DownloadVideo(const V2KEVString& path, V2KEVDownloadCallback* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  auto video = EngineElement<im::VideoElement>(*this);
  im::DownloadParam param;
  if (const std::string* first = FirstUrl(video->video_download_url)) param.url = *first;
  // One video element describes two resources, and the uuid must be paired with the URL list and
  // type of the same one: video_uuid with kDownloadVideo here, snapshot_uuid with
  // kDownloadSnapshot in DownloadSnapshot. business_id is shared by both.
  param.uuid = video->video_uuid;
  param.type = kDownloadVideo;
  param.business_id = video->business_id;
  param.path = ConvertToStdString(path);
  Download(std::move(param), callback);
}

void V2KEVVideoElem::DownloadSnapshot(const V2KEVString& path, V2KEVDownloadCallback* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  auto video = EngineElement<im::VideoElement>(*this);
  im::DownloadParam param;
  if (const std::string* first = FirstUrl(video->snapshot_download_url)) param.url = *first;
  param.uuid = video->snapshot_uuid;
  param.type = kDownloadSnapshot;
  param.business_id = video->business_id;
  param.path = ConvertToStdString(path);
  Download(std::move(param), callback);
}

void V2KEVFileElem::GetUrl(V2KEVValueCallback<V2KEVString>* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  AnswerUrl(callback, FirstUrl(EngineElement<im::FileElement>(*this)->file_download_url), "url size is 0");
}

void V2KEVFileElem::DownloadFile(const V2KEVString& path, V2KEVDownloadCallback* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  auto file = EngineElement<im::FileElement>(*this);
  im::DownloadParam param;
  if (const std::string* first = FirstUrl(file->file_download_url)) param.url = *first;
  param.uuid = file->file_uuid;
  param.type = kDownloadFile;
  param.business_id = file->business_id;
  param.path = ConvertToStdString(path);
  Download(std::move(param), callback);
}

void V2KEVMergerElem::DownloadMergerMessage(V2KEVValueCallback<NQV2KEVMessageVector>* callback) {
  if (callback == nullptr) return;
  if (obj_ptr == nullptr) return v2kev::RejectNow(callback, "obj_ptr is empty");
  auto relay = EngineElement<im::RelayElement>(*this);
  // The message that carried the element, rebuilt from its kept key.
  const im::MessageKey& key = relay->message_key;
  // The engine call takes a message, not an element, so a carrier is built from the key's fields
  // and this one element; nothing else of it is filled in.
  auto carrier = std::make_unique<im::Message>();
  carrier->message_type = key.message_type;
  carrier->sender_user_id = key.sender_user_id;
  carrier->sender_tiny_id = key.sender_tiny_id;
  carrier->receiver_user_id = key.receiver_user_id;
  carrier->receiver_tiny_id = key.receiver_tiny_id;
  carrier->group_id = key.group_id;
  carrier->is_message_sender = key.is_message_sender;
  carrier->client_time = key.client_time;
  carrier->server_time = key.server_time;
  carrier->sequence = key.sequence;
  carrier->random = key.random;
  // Moving relay transfers the pointer, not the object, so key still refers to live data after
  // this line. Once carrier is moved into the engine call below, key must no longer be read.
  carrier->message_elements.push_back(std::move(relay));
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->DownloadRelayMessageList(
      std::move(carrier),
      [ref](int32_t code, const std::string& text, std::vector<std::unique_ptr<im::Message>> messages) {
        if (code != 0) return v2kev::PostError(kElementOperationsFile, ref, code, text);
        NQV2KEVMessageVector out;
        // Each message is converted while the engine's vector still owns it; the originals are
        // freed with that vector. An empty list is a success and yields an empty result.
        for (const auto& message : messages) out.PushBack(ConvertToV2KEVMessage(message.get()));
        v2kev::PostValue(kElementOperationsFile, ref, std::move(out));
      });
}
