/*
 * Asks the server for upload signatures, signed download URLs, recommended IPs and image versions,
 * and turns each reply into one run of the caller's callback. A request method encodes its body
 * with QormSignatureCodec and hands it to Send together with a static handler that has the
 * callback bound as its first argument. Because no handler is bound to the object, a reply can be
 * processed without the QormSignature that asked for it. The handlers check in a fixed order:
 * transport failure, a body that does not decode, the server's own error code, and only then the
 * value. Each failure passes an empty value beside its code.
 */
#include "core/services/qorm/qorm_signature.h"

#include <memory>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/services/qorm/qorm_signature_codec.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

// The current login ticket, when it names a user.
SystemConfig::TicketPtr LoggedInTicket() {
  SystemConfig::TicketPtr ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
  // An app id of 0 or an empty user ID counts as not logged in, so callers need only one null test
  // before reading both fields.
  if (!ticket || ticket->sdk_app_id == 0 || ticket->user_id.empty()) return nullptr;
  return ticket;
}

// Logs and passes on a failure of the long connection; true when |code|
// was one.
bool TransportFailed(int32_t code, const std::string& message) {
  // A nonzero code makes the handlers return before they decode the body, and the caller receives
  // this code and message unchanged.
  if (code == 0) return false;
  NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  return true;
}

// Takes the callback by value and runs it as an rvalue, since a OnceCallback is used up by its
// run; a null one drops the answer. The value goes by reference and is often a temporary, so a
// callback that needs it later must copy it. Returning void lets the callers write "return
// Answer(...)".
template <typename Callback, typename Value>
void Answer(Callback callback, int32_t code, const std::string& message, const Value& value) {
  if (callback) std::move(callback).Run(code, message, value);
}

}  // namespace

QormSignature::QormSignature(LongConnection* connection)
    : connection_(connection != nullptr ? connection : LongConnection::GetInstance()) {}

// Either missing condition gives an empty string, which the requests carry as it is. Only the
// first address is encoded, so the order of the list matters. 57 bytes of "host:port" make 76
// characters (57 / 3 * 4), so a shorter address does not reach the line length.
std::string QormSignature::GetDomainExtension() {
  SystemConfig* config = SystemConfig::GetInstance();
  if (!config->HasCustomServerInfo()) return std::string();
  std::vector<im::ServerAddress> addresses = config->GetConnectionDomainAddressList(true);
  if (addresses.empty()) return std::string();
  return CommonUtil::Base64Encode(addresses.front().ToString(), true);
}

// The body is only borrowed for the call; the request methods keep its owner in a local until Send
// returns. A null body still sends the command, so the reply goes through the handler as usual.
void QormSignature::Send(
    const std::string& command, const im::basic::NQCopyOnWriteBuffer* body,
    base::OnceCallback<void(int32_t, const std::string&, im::basic::NQCopyOnWriteBuffer)> handler) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  if (body != nullptr) packet->SetBody(*body);
  connection_->Send(std::move(packet), std::move(handler));
}

void QormSignature::RequestUploadSignature(uint32_t file_kind, const std::string& file_name,
                                           const std::string& save_region, uint32_t group_flag,
                                           UploadSignatureCallback callback) {
  // Tested before the ticket: with an empty name and no login, the caller hears about the name.
  if (file_name.empty()) {
    // The callback runs inside the request call, before the caller has its return. The lines after
    // it use no member, which matters if a callback releases this object.
    Answer(std::move(callback), kErrorInvalidParameter, "file_name can NOT null", QormSignatureInfo());
    NEROVA_LOG(kLogError, "upload signature|filename is empty");
    return;
  }
  SystemConfig::TicketPtr ticket = LoggedInTicket();
  if (!ticket) return Answer(std::move(callback), kErrorInvalidParameter, "ticket is null", QormSignatureInfo());
  QormSignatureCodec::UploadRequest request;
  request.platform = static_cast<uint32_t>(SystemConfig::GetInstance()->GetPlatform());
  request.app_id = ticket->sdk_app_id;
  request.user_id = ticket->user_id;
  request.save_region = save_region;
  request.group_flag = group_flag;
  request.domain_extension = GetDomainExtension();
  request.file_kind = file_kind;
  request.file_name = file_name;
  auto body = QormSignatureCodec().EncodeUploadSignatureRequest(request);
  Send(kUploadSignatureCommand, body.get(),
       base::BindOnce(&QormSignature::HandleUploadSignatureResponse, std::move(callback)));
}

// Only the login is checked here; the URL goes to the codec as given. The refusal runs the
// callback before this method returns.
void QormSignature::RequestDownloadSignature(const std::string& url, DownloadSignatureCallback callback) {
  SystemConfig::TicketPtr ticket = LoggedInTicket();
  if (!ticket) return Answer(std::move(callback), kErrorInvalidParameter, "ticket is null", std::string());
  QormSignatureCodec::DownloadRequest request;
  request.platform = static_cast<uint32_t>(SystemConfig::GetInstance()->GetPlatform());
  request.app_id = ticket->sdk_app_id;
  request.server_time_seconds = GetServerTimeSeconds();
  request.user_id = ticket->user_id;
  request.url = url;
  request.domain_extension = GetDomainExtension();
  auto body = QormSignatureCodec().EncodeDownloadSignatureRequest(request);
  Send(kDownloadSignatureCommand, body.get(),
       base::BindOnce(&QormSignature::HandleDownloadSignatureResponse, std::move(callback)));
}

// Needs no ticket, so nothing is refused here and the answer comes through the handler.
void QormSignature::RequestDownloadRecommendIP(const std::string& domain, RecommendIPCallback callback) {
  auto body = QormSignatureCodec().EncodeDownloadRecommendIPRequest(domain);
  Send(kRecommendIPCommand, body.get(),
       base::BindOnce(&QormSignature::HandleDownloadRecommendIP, std::move(callback)));
}

void QormSignature::RequestImageInfo(const std::string& download_url, ImageInfoCallback callback) {
  auto body = QormSignatureCodec().EncodeImageInfoRequest(download_url);
  Send(kImageInfoCommand, body.get(), base::BindOnce(&QormSignature::HandleImageInfoResponse, std::move(callback)));
}

void QormSignature::HandleUploadSignatureResponse(UploadSignatureCallback callback, int32_t code,
                                                  const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (TransportFailed(code, message)) return Answer(std::move(callback), code, message, QormSignatureInfo());
  int32_t answer_code = 0;
  std::string answer_message;
  QormSignatureInfo info;
  bool decoded = QormSignatureCodec().DecodeUploadSignatureResponse(body, &answer_code, &answer_message, &info);
  // Relies on the codec to set a nonzero code when it returns false: answer_code starts at 0,
  // which a caller would read as success.
  if (!decoded) return Answer(std::move(callback), answer_code, answer_message, QormSignatureInfo());
  if (answer_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", answer_code, answer_message.c_str());
    // Passes a fresh info instead of the decoded one, so fields filled in beside an error never
    // reach the caller.
    return Answer(std::move(callback), answer_code, answer_message, QormSignatureInfo());
  }
  Answer(std::move(callback), 0, "update success", info);
}

void QormSignature::HandleDownloadSignatureResponse(DownloadSignatureCallback callback, int32_t code,
                                                    const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (TransportFailed(code, message)) return Answer(std::move(callback), code, message, std::string());
  base::Value answer = QormSignatureCodec().DecodeDownloadSignatureResponse(body);
  // This decoder returns a dictionary instead of a bool, so a missing or non-integer "error_code"
  // stands for a failed decode. With only "error_message" set to "x", the caller gets
  // (kErrorDecodeFailed, "x", "").
  int32_t answer_code = answer.FindIntKey("error_code").value_or(QormSignatureCodec::kErrorDecodeFailed);
  const std::string* answer_message = answer.FindStringKey("error_message");
  std::string text = answer_message != nullptr ? *answer_message : std::string();
  if (answer_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", answer_code, text.c_str());
    return Answer(std::move(callback), answer_code, text, std::string());
  }
  // The pointer refers into the answer dictionary, which must live until the callback has run.
  // Without the key the caller gets code 0 and an empty URL.
  const std::string* signed_url = answer.FindStringKey("signed_url");
  Answer(std::move(callback), 0, "success", signed_url != nullptr ? *signed_url : std::string());
}

void QormSignature::HandleDownloadRecommendIP(RecommendIPCallback callback, int32_t code, const std::string& message,
                                              im::basic::NQCopyOnWriteBuffer body) {
  if (TransportFailed(code, message)) return Answer(std::move(callback), code, message, std::string());
  int32_t answer_code = 0;
  std::string answer_message;
  std::string ip;
  if (!QormSignatureCodec().DecodeDownloadRecommendIPResponse(body, &answer_code, &answer_message, &ip)) {
    return Answer(std::move(callback), answer_code, answer_message, std::string());
  }
  if (answer_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", answer_code, answer_message.c_str());
    return Answer(std::move(callback), answer_code, answer_message, std::string());
  }
  // Comes after the server's code, so a reply with code 5 and no IP reports 5, not 60009. A caller
  // that sees code 0 can count on a nonempty IP.
  if (ip.empty()) return Answer(std::move(callback), kErrorInvalidRecommendIP, "invalid recommend ip", std::string());
  Answer(std::move(callback), 0, "OK", ip);
}

void QormSignature::HandleImageInfoResponse(ImageInfoCallback callback, int32_t code, const std::string& message,
                                            im::basic::NQCopyOnWriteBuffer body) {
  if (TransportFailed(code, message)) {
    return Answer(std::move(callback), code, message, std::vector<QormImageInfo>());
  }
  int32_t answer_code = 0;
  std::string answer_message;
  std::vector<QormImageInfo> images;
  if (!QormSignatureCodec().DecodeImageInfoResponse(body, &answer_code, &answer_message, &images)) {
    return Answer(std::move(callback), answer_code, answer_message, std::vector<QormImageInfo>());
  }
  if (answer_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", answer_code, answer_message.c_str());
    return Answer(std::move(callback), answer_code, answer_message, std::vector<QormImageInfo>());
  }
  // An empty list is still a success here, so callers must not take code 0 to mean that there is a
  // first image.
  Answer(std::move(callback), 0, "get image info success", images);
}
