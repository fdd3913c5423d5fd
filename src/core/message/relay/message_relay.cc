/*
 * Moves merged-message lists to and from the server over the long connection. Upload encodes the
 * list, wraps it in a request body and sends it; download sends a key and decodes the list that
 * comes back. Both response handlers check the transport code first, then the code inside the
 * decoded answer, and only then the payload. The caller's callback travels inside the bound
 * response handler, so nothing about a request is stored in the object and several can be under
 * way at once.
 */
#include "core/message/relay/message_relay.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/message/codec/message_relay_codec.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "platform/base/bind.h"

MessageRelay::MessageRelay(LongConnection* connection) : connection_(connection) {}

MessageRelay::~MessageRelay() = default;

void MessageRelay::UploadMessageList(const std::vector<std::unique_ptr<im::Message>>& messages,
                                     UploadCallback callback) {
  MessageRelayCodec codec;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> buffer = codec.EncodeMessageList(messages);
  // The list is encoded first and then wrapped. A failure in either step leaves the body null, so
  // the one test below covers both.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      buffer != nullptr ? codec.EncodeMessageUploadRequest(*buffer) : nullptr;
  if (body == nullptr) {
    // Runs before UploadMessageList returns, so callers must be ready for their callback inside
    // the call itself.
    std::move(callback).Run(kInvalidParameterCode, "invalid message list", std::string(), std::string());
    return;
  }
  NEROVA_LOG(kLogInfo, "upload relay message list|count:%zu|size:%zu", messages.size(), buffer->size());
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kUploadCommand);
  packet->SetBody(std::move(*body));
  // The shared connection is looked up at each send rather than in the constructor, so creating a
  // relay does not need it to exist.
  LongConnection* connection = connection_ != nullptr ? connection_ : LongConnection::GetInstance();
  // Bound through a weak pointer: if the relay is destroyed before the response arrives, the
  // handler does not run and the callback is dropped with it.
  connection->Send(std::move(packet), base::BindOnce(&MessageRelay::OnUploadResponse, weak_factory_.GetWeakPtr(),
                                                     std::move(callback)));
}

void MessageRelay::OnUploadResponse(UploadCallback callback, int32_t code, const std::string& message,
                                    im::basic::NQCopyOnWriteBuffer body) {
  // A code here comes from the connection layer; the body is not decoded in that case.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    std::move(callback).Run(code, message, std::string(), std::string());
    return;
  }
  base::Value answer = MessageRelayCodec().DecodeMessageUploadResponse(body);
  // A missing code counts as 0, that is, as success; the key test further down catches an upload
  // answer that carries nothing useful.
  const int32_t answer_code = static_cast<int32_t>(answer.FindUint32Key("uint32_code").value_or(0));
  // These pointers refer to strings held inside the answer, so they may be used only while it is
  // in scope, and each is null when its field is absent.
  const std::string* text = answer.FindStringKey("bytes_err_msg");
  const std::string* pb_key = answer.FindStringKey("bytes_pb_msg_key");
  const std::string* json_key = answer.FindStringKey("bytes_json_msg_key");
  if (answer_code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", answer_code, text ? text->c_str() : "");
    std::move(callback).Run(answer_code, text ? *text : std::string(), std::string(), std::string());
    return;
  }
  // Without the key the merged message would carry neither its list nor a
  // way to fetch it: an answer that names no key is a failed upload.
  if (pb_key == nullptr || pb_key->empty()) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", MessageRelayCodec::kDecodeFailedCode,
               "upload response carries no relay key");
    std::move(callback).Run(MessageRelayCodec::kDecodeFailedCode, "upload response carries no relay key",
                            std::string(), std::string());
    return;
  }
  // Only the protobuf key is required. A missing JSON key or text is passed on as an empty string.
  std::move(callback).Run(0, text ? *text : std::string(), *pb_key, json_key ? *json_key : std::string());
}

void MessageRelay::DownloadMessageList(const std::string& key, DownloadCallback callback) {
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageRelayCodec().EncodeMessageDownloadRequest(key);
  // As with uploads, a null body is answered synchronously and no packet is sent.
  if (body == nullptr) {
    std::move(callback).Run(kInvalidParameterCode, "invalid relay key", {});
    return;
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kDownloadCommand);
  packet->SetBody(std::move(*body));
  LongConnection* connection = connection_ != nullptr ? connection_ : LongConnection::GetInstance();
  connection->Send(std::move(packet), base::BindOnce(&MessageRelay::OnDownloadResponse, weak_factory_.GetWeakPtr(),
                                                     std::move(callback)));
}

void MessageRelay::OnDownloadResponse(DownloadCallback callback, int32_t code, const std::string& message,
                                      im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    std::move(callback).Run(code, message, {});
    return;
  }
  MessageRelayCodec codec;
  base::Value answer = codec.DecodeMessageDownloadResponse(body);
  const int32_t answer_code = static_cast<int32_t>(answer.FindUint32Key("uint32_code").value_or(0));
  const std::string* text = answer.FindStringKey("bytes_err_msg");
  if (answer_code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", answer_code, text ? text->c_str() : "");
    std::move(callback).Run(answer_code, text ? *text : std::string(), {});
    return;
  }
  const std::string* list = answer.FindStringKey("bytes_msg_list");
  im::basic::NQCopyOnWriteBuffer buffer;
  // An absent list field leaves the buffer empty, so it is treated just like a field that is
  // present with zero bytes.
  if (list != nullptr) buffer = im::basic::NQCopyOnWriteBuffer(list->data(), list->size());
  // A stored list without messages is an empty list, not a damaged one.
  if (buffer.size() == 0) {
    NEROVA_LOG(kLogInfo, "download relay message list|count:0|size:0");
    std::move(callback).Run(0, "OK", {});
    return;
  }
  std::vector<std::shared_ptr<im::Message>> messages = codec.DecodeMessageList(buffer);
  // The buffer is known to hold bytes here, so getting no messages from it means the decoding
  // failed, not that the list was empty.
  if (messages.empty()) {
    std::move(callback).Run(MessageRelayCodec::kDecodeFailedCode, "decode relay buffer failed", {});
    return;
  }
  NEROVA_LOG(kLogInfo, "download relay message list|count:%zu|size:%zu", messages.size(), buffer.size());
  std::move(callback).Run(0, "OK", std::move(messages));
}
