#include "core/message/translate/message_voice_recognition_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/util/common_util.h"

std::string MessageVoiceRecognitionCodec::GetSoundFormat(const std::string& url) {
  // The query goes first: its dots and slashes are no part of the file name.
  std::string format = CommonUtil::GetFileExtension(url.substr(0, url.find('?')));
  if (!format.empty() && format.front() == '.') format.erase(0, 1);
  return format;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageVoiceRecognitionCodec::EncodeVoiceRecognitionRequest(
    const std::string& url, const std::string& language, uint32_t sdk_app_id) {
  // The writer puts fields in ascending order; the format (field 3) goes
  // last, so it is a second message appended to the first (a parser merges
  // the two).
  PbFieldWriter head;
  head.AddString(1, language);
  head.AddUint64(2, 0);
  head.AddString(4, url);
  head.AddUint32(5, sdk_app_id);
  PbFieldWriter tail;
  tail.AddString(3, GetSoundFormat(url));
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> first = IPbCodec::Encode(&head);
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> second = IPbCodec::Encode(&tail);
  if (first == nullptr || second == nullptr || first->size() == 0) return nullptr;
  first->AppendData(second->cdata(), second->size());
  return first;
}

TranslateResult MessageVoiceRecognitionCodec::DecodeVoiceRecognitionResponse(
    const im::basic::NQCopyOnWriteBuffer& body, std::string* text) {
  std::unique_ptr<PbFieldReader> reader =
      body.size() == 0 ? std::make_unique<PbFieldReader>() : IPbCodec::Decode(body);
  if (reader == nullptr) return {kDecodeFailedCode, "decode response failed"};
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    if (result->GetUint32(1) != 0) {
      TranslateResult refused{static_cast<int32_t>(result->GetUint32(1)), result->GetString(2)};
      NEROVA_LOG(kLogError, "error_code:%d|error_message:%s|request_id:%s", refused.code, refused.message.c_str(),
                 reader->GetString(3).c_str());
      return refused;
    }
  }
  *text = reader->GetString(2);
  return {0, "OK"};
}
