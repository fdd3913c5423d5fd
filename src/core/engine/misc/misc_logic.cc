/*
 * Sorts the app's data into envelope or plain text, refuses a bad envelope on the spot and sends
 * the rest as one packet. ReadEnvelope decides the form, and IsAllowedCommand is consulted only
 * for envelopes. The app's callback travels inside the bound response handler rather than in a
 * field, so several calls may be under way at once.
 */
#include "core/engine/misc/misc_logic.h"

#include <memory>
#include <optional>
#include <utility>

#include "core/foundation/json/array.h"
#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/object.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/logger.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kInvalidParamsCode = 6017;

struct Envelope {
  std::string command;
  std::string content;
};

// The envelope |data| is, if it is one: an object of exactly two members,
// "service_command" and "request_content", both strings.
std::optional<Envelope> ReadEnvelope(const std::string& data) {
  const imjson::Value value = imjson::Deserialize(data);
  // Anything that misses the exact shape is plain data, not an error. An object with a third
  // member, or with a nested object as request_content, is therefore sent whole under the default
  // command.
  if (value.GetType() != imjson::ObjectValue || value.size() != 2) return std::nullopt;
  if (!value.HasKey("service_command") || !value.HasKey("request_content")) return std::nullopt;
  const imjson::Value& command = value["service_command"];
  const imjson::Value& content = value["request_content"];
  if (command.GetType() != imjson::StringValue || content.GetType() != imjson::StringValue) return std::nullopt;
  return Envelope{command.ToString(), content.ToString()};
}

}  // namespace

MiscLogic::MiscLogic() = default;
MiscLogic::~MiscLogic() = default;

// The built-in commands are matched first, so they work without any server list. The list is read
// anew on each call, so nothing here has to be refreshed when it changes.
bool MiscLogic::IsAllowedCommand(const std::string& command) {
  if (command == kDefaultCommand || command == kRecordsCommand) return true;
  const imjson::Value list = SystemConfig::GetInstance()->GetServerConfigValue(kCommandListKey);
  // Without a usable list only the built-in commands pass.
  if (list.GetType() != imjson::ArrayValue) return false;
  const imjson::Array& entries = list.ToArray();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].GetType() == imjson::StringValue && entries[i].ToString() == command) return true;
  }
  return false;
}

void MiscLogic::SendHalvoCustomData(const std::string& data, ModuleCallback<const std::string&> callback) {
  // These defaults serve plain data; an accepted envelope replaces both.
  std::string command = kDefaultCommand;
  std::string body = data;
  if (std::optional<Envelope> envelope = ReadEnvelope(data)) {
    // The first failed check names the reason, so an empty command is reported as empty rather
    // than invalid. A refusal runs the callback before this method returns, and nothing is sent.
    const char* refusal = nullptr;
    if (envelope->command.empty()) {
      refusal = "service_command is empty";
    } else if (envelope->content.empty()) {
      refusal = "request_content is empty";
    } else if (!IsAllowedCommand(envelope->command)) {
      refusal = "service_command is invalid";
    }
    if (refusal != nullptr) {
      NEROVA_LOG(kLogError, "%s", refusal);
      if (callback) std::move(callback).Run(kInvalidParamsCode, refusal, std::string());
      return;
    }
    command = std::move(envelope->command);
    body = std::move(envelope->content);
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  // The length is passed explicitly, so zero bytes inside the data are sent too.
  packet->SetBody(im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  LongConnection::GetInstance()->Send(
      std::move(packet), base::BindOnce(&MiscLogic::HandleSendHalvoCustomDataResponse, weak_factory_.GetWeakPtr(),
                                        std::move(callback)));
}

// On failure the callback gets an empty string and any body that came with the code is ignored.
void MiscLogic::HandleSendHalvoCustomDataResponse(ModuleCallback<const std::string&> callback, int32_t code,
                                                  const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, std::string());
    return;
  }
  // Built from pointer and length because the body may hold zero bytes, which would cut a C string
  // short.
  const std::string response(reinterpret_cast<const char*>(body.cdata()), body.size());
  if (callback) std::move(callback).Run(0, "", response);
}
