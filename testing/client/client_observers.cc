#include "testing/client/client_observers.h"

#include "core/foundation/log/log_level.h"
#include "testing/client/message_printer.h"
#include "testing/support/line_command.h"

namespace nerova::testing {

namespace {

constexpr char kKickoutLine[] = "You have been kicked off";

// The digits after "|<key>:" in |line|; empty when absent.
std::string NumberAfter(const std::string& line, const std::string& key) {
  const std::string tag = "|" + key + ":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "";
  size_t end = at + tag.size();
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
  return line.substr(at + tag.size(), end - at - tag.size());
}

}  // namespace

void ClientObservers::OnReconnected() { printer_->Print("event reconnected"); }

void ClientObservers::OnConnecting() { printer_->Print("event connecting"); }

void ClientObservers::OnConnectSuccess() { printer_->Print("event connect_success"); }

void ClientObservers::OnConnectFailed(int32_t code, const std::string& message) {
  printer_->Print("event connect_failed code=" + std::to_string(code) + " " + LineCommand::FormatField("message", message));
}

void ClientObservers::OnConnectionClosed() { printer_->Print("event connection_closed"); }

void ClientObservers::OnKickedOffline() {
  std::string type;
  std::string platform;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    type = kick_type_.empty() ? "?" : kick_type_;
    platform = kick_platform_.empty() ? "?" : kick_platform_;
    kick_type_.clear();
    kick_platform_.clear();
  }
  printer_->Print("event kicked_offline type=" + type + " platform=" + platform);
}

void ClientObservers::OnUserSigExpired() { printer_->Print("event user_sig_expired"); }

void ClientObservers::OnSyncServerStart() { printer_->Print("event sync_start"); }

void ClientObservers::OnSyncServerFinish(int32_t& code, const std::string& message) {
  printer_->Print("event sync_finish code=" + std::to_string(code) + " " + LineCommand::FormatField("message", message));
}

void ClientObservers::WatchLog(const std::string& word) {
  std::lock_guard<std::mutex> lock(mutex_);
  watched_.push_back(word);
}

size_t ClientObservers::log_hits() {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_hits_;
}

std::vector<std::string> ClientObservers::error_lines() {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_lines_;
}

void ClientObservers::OnLog(int level, const std::string& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (level >= kLogError && error_lines_.size() < kMaxErrorLines) error_lines_.push_back(line);
  if (level >= kLogInfo) {
    for (const std::string& word : watched_) {
      if (line.find(word) != std::string::npos) ++log_hits_;
    }
  }
  if (line.find(kKickoutLine) == std::string::npos) return;
  kick_type_ = NumberAfter(line, "kick_offline_type");
  kick_platform_ = NumberAfter(line, "platform");
}

void ClientObservers::OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  for (const auto& [key, info] : revoked) {
    printer_->Print("event revoked id=" + key.GetMessageUniqueID() + " " +
                    LineCommand::FormatField("revoker", info.revoker.user_id) + " " +
                    LineCommand::FormatField("reason", info.reason));
  }
}

void ClientObservers::OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) {
  for (const im::C2CMessageReceiptInfo& receipt : receipts) {
    printer_->Print("event c2c_receipt " + LineCommand::FormatField("id", receipt.message_id) + " " +
                    LineCommand::FormatField("user", receipt.user_id) +
                    " peer_read=" + (receipt.is_peer_read ? "1" : "0"));
  }
}

void ClientObservers::OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) {
  for (const im::GroupMessageReceiptInfo& receipt : receipts) {
    printer_->Print("event group_receipt " + LineCommand::FormatField("id", receipt.message_id) + " " +
                    LineCommand::FormatField("group", receipt.group_id) +
                    " read=" + std::to_string(receipt.read_count) + " unread=" + std::to_string(receipt.unread_count));
  }
}

void ClientObservers::OnReceiveMessageModified(const im::Message& message) {
  printer_->Print("event modified " + MessagePrinter::Format(message));
}

void ClientObservers::OnReceiveMessageExtensionsChanged(const im::MessageKey& key,
                                                        const std::vector<im::MessageExtensionItem>& items) {
  std::string list;
  for (const auto& item : items) list += (list.empty() ? "" : ",") + item.key + "=" + item.value;
  printer_->Print("event extensions_changed id=" + key.GetMessageUniqueID() + " " +
                  LineCommand::FormatField("items", list));
}

void ClientObservers::OnReceiveMessageExtensionsDeleted(const im::MessageKey& key,
                                                        const std::vector<std::string>& keys) {
  std::string list;
  for (const std::string& name : keys) list += (list.empty() ? "" : ",") + name;
  printer_->Print("event extensions_deleted id=" + key.GetMessageUniqueID() + " " +
                  LineCommand::FormatField("keys", list));
}

void ClientObservers::OnReceiveMessageReactionsChanged(
    const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>& changes) {
  for (const auto& [key, items] : changes) {
    std::string list;
    for (const auto& item : items) {
      list += item.reaction_id + ":" + std::to_string(item.total_user_count) + ":";
      for (size_t i = 0; i < item.user_id_list.size(); ++i) list += (i ? "|" : "") + item.user_id_list[i];
      list += ";";
    }
    printer_->Print("event reactions_changed id=" + key.GetMessageUniqueID() + " " +
                    LineCommand::FormatField("reactions", list));
  }
}

void ClientObservers::OnReceiveNewMessages(const MessageList& messages) {
  for (const auto& message : messages) {
    if (message == nullptr) continue;
    // Heard first: a parent that reads the line may name the message at once.
    if (message_listener_) message_listener_(*message);
    printer_->Print("event message " + MessagePrinter::Format(*message));
  }
}

}  // namespace nerova::testing
