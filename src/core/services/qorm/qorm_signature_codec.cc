/*
 * Writes the qorm requests as numbered protocol-buffer fields and reads the replies back. Every
 * decoder takes the same path: Parse fills a reader, ReadHead takes the code and message from
 * fields 1 and 2, and the payload, which starts at field 3, is read only when the code is 0. The
 * field numbers are the contract with the server, so both sides must agree on each of them.
 */
#include "core/services/qorm/qorm_signature_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

// An empty body is a valid message with every field at its default.
bool Parse(const im::basic::NQCopyOnWriteBuffer& body, PbFieldReader* reader) {
  // Returning early leaves the reader unfilled, so ReadHead then finds code 0 and the decoders go
  // on as for a success.
  if (body.empty()) return true;
  return reader->ParseFromArray(body.cdata(), body.size());
}

// Appends to |images| without clearing it, so entries the caller already had stay in front. The
// field number is a parameter because the list sits at 5 inside the upload reply's file message
// but at 3 in the image-info reply.
void ReadImages(PbFieldReader* reader, uint32_t field, std::vector<QormImageInfo>* images) {
  int count = reader->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (!item) continue;
    QormImageInfo image;
    image.image_type = item->GetUint32(1);
    image.url = item->GetString(2);
    image.width = item->GetUint32(3);
    image.height = item->GetUint32(4);
    image.format = item->GetString(5);
    images->push_back(std::move(image));
  }
}

// Reads fields 1 (code) and 2 (message); logs a non-zero code.
void ReadHead(const PbFieldReader& reader, int32_t* code, std::string* message) {
  *code = reader.GetInt32(1);
  *message = reader.GetString(2);
  if (*code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", *code, message->c_str());
}

bool DecodeFailed(const char* text, int32_t* code, std::string* message) {
  NEROVA_LOG(kLogError, "%s", text);
  *code = QormSignatureCodec::kErrorDecodeFailed;
  *message = text;
  return false;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> QormSignatureCodec::EncodeUploadSignatureRequest(
    const UploadRequest& request) const {
  PbFieldWriter writer;
  writer.AddUint32(1, request.platform);
  writer.AddUint32(2, request.app_id);
  writer.AddString(3, request.user_id);
  writer.AddUint32(4, 0);
  writer.AddString(5, request.save_region);
  // Adding 1 keeps both flags apart from 0, the value a protocol-buffer reader reports for an
  // absent integer field.
  writer.AddUint32(6, request.group_flag + 1);
  if (!request.domain_extension.empty()) writer.AddString(7, request.domain_extension);
  // A nested message has its own numbering, so 1 to 3 are used again here. Its fields must be in
  // place before Encode runs on the outer writer.
  std::shared_ptr<PbFieldWriter> file = writer.AddMessage(8);
  file->AddUint32(1, 1);
  file->AddUint32(2, request.file_kind);
  file->AddString(3, request.file_name);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> QormSignatureCodec::EncodeDownloadSignatureRequest(
    const DownloadRequest& request) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 2);
  writer.AddUint32(2, request.platform);
  writer.AddUint32(3, request.app_id);
  // Seconds fit in 32 bits up to 4294967295; 1700000000 passes unchanged, while a time in
  // milliseconds would lose its upper bits.
  writer.AddUint32(4, static_cast<uint32_t>(request.server_time_seconds));
  writer.AddUint32(5, 0);
  writer.AddString(6, request.user_id);
  writer.AddString(7, request.url);
  if (!request.domain_extension.empty()) writer.AddString(8, request.domain_extension);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> QormSignatureCodec::EncodeDownloadRecommendIPRequest(
    const std::string& domain) const {
  PbFieldWriter writer;
  writer.AddString(1, domain);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> QormSignatureCodec::EncodeImageInfoRequest(
    const std::string& download_url) const {
  PbFieldWriter writer;
  writer.AddString(1, download_url);
  return IPbCodec::Encode(&writer);
}

bool QormSignatureCodec::DecodeUploadSignatureResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                                       std::string* message, QormSignatureInfo* info) const {
  PbFieldReader reader;
  if (!Parse(body, &reader)) return DecodeFailed("decode upload signature response failed", code, message);
  ReadHead(reader, code, message);
  // True says only that the body was parsed. On a non-zero code |info| is left as the caller
  // passed it, so the code must be checked before |info| is used.
  if (*code != 0) return true;
  info->recommend_ip = reader.GetString(3);
  // Without field 4 the file values and images in |info| stay as they were; only recommend_ip has
  // been written.
  if (std::shared_ptr<PbFieldReader> file = reader.GetMessage(4)) {
    info->file_id = file->GetUint32(1);
    info->already_exist = file->GetUint32(2);
    info->upload_url = file->GetString(3);
    info->download_url = file->GetString(4);
    ReadImages(file.get(), 5, &info->images);
  }
  return true;
}

bool QormSignatureCodec::DecodeImageInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                                 std::string* message, std::vector<QormImageInfo>* images) const {
  PbFieldReader reader;
  if (!Parse(body, &reader)) return DecodeFailed("decode image info response failed", code, message);
  ReadHead(reader, code, message);
  if (*code == 0) ReadImages(&reader, 3, images);
  return true;
}

bool QormSignatureCodec::DecodeDownloadRecommendIPResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                           int32_t* code, std::string* message,
                                                           std::string* ip) const {
  PbFieldReader reader;
  if (!Parse(body, &reader)) return DecodeFailed("decode response failed", code, message);
  ReadHead(reader, code, message);
  if (*code == 0) *ip = reader.GetString(3);
  return true;
}

base::Value QormSignatureCodec::DecodeDownloadSignatureResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  base::Value result(base::Value::Type::DICTIONARY);
  PbFieldReader reader;
  int32_t code = 0;
  std::string message;
  if (!Parse(body, &reader)) {
    DecodeFailed("decode response failed", &code, &message);
  } else {
    ReadHead(reader, &code, &message);
    if (code == 0) {
      message = "OK";
      // signed_url exists only in a successful result, so error_code has to be read first. An
      // empty body also counts as success here and yields an empty URL.
      result.SetStringKey("signed_url", reader.GetString(3));
    }
  }
  result.SetIntKey("error_code", code);
  result.SetStringKey("error_message", message);
  return result;
}
