/*
 * Turns typed receipt commands into engine calls and prints each answer as text lines. Register
 * ties the command names to private handlers through lambdas that capture this, so the object must
 * outlive the client's use of them. Each handler starts with a local lookup by message ID, because
 * the receipt calls take message keys or a whole message. Three of the four then make a second
 * engine call from inside the lookup's callback. The callbacks capture copies of the printer and
 * engine pointers instead of this.
 */
#include "testing/client/receipt_commands.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/message/message.h"

namespace nerova::testing {

namespace {

// Drops words with an equals sign, so options may stand among the IDs: "a1 next=5 b2" gives a1 and
// b2. With no IDs the list is empty and still goes to the lookup.
std::vector<std::string> IDs(const LineCommand& command) {
  std::vector<std::string> ids;
  for (const std::string& word : command.words()) {
    if (word.find('=') == std::string::npos) ids.push_back(word);
  }
  return ids;
}

// A comma goes in once text holds something, so u1 and u2 give "u1,u2" and an empty list gives an
// empty string.
std::string Join(const std::vector<im::GroupMemberInfo>& members) {
  std::string text;
  for (const im::GroupMemberInfo& member : members) text += (text.empty() ? "" : ",") + member.user_id;
  return text;
}

using Found = std::vector<std::unique_ptr<im::Message>>;

}  // namespace

void ReceiptCommands::Register(TestClient* client) {
  client->AddCommand("receipts", "receipts <message ID> [<message ID> ...]",
                     [this](const LineCommand& command) { Receipts(command); });
  client->AddCommand("receipt_counts", "receipt_counts <message ID> [<message ID> ...]",
                     [this](const LineCommand& command) { ReceiptCounts(command); });
  client->AddCommand("read_members", "read_members <message ID> [filter=<0|1>] [next=<n>] [count=<n>]",
                     [this](const LineCommand& command) { ReadMembers(command); });
  client->AddCommand("stored_receipt", "stored_receipt <message ID>",
                     [this](const LineCommand& command) { StoredReceipt(command); });
}

void ReceiptCommands::Receipts(const LineCommand& command) {
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  engine_->QueryLocalMessageByMessageID(IDs(command), [printer, engine](int32_t code, const std::string& message,
                                                                        Found found) {
    // A failed lookup is reported under the command's own name and ends the chain, so a caller
    // sees one result line whichever of the two steps failed.
    if (code != 0) return printer->Print(LineCommand::ResultLine("receipts", code, message));
    std::vector<im::MessageKey> keys;
    // Keys come from the messages found, so an ID that matched nothing adds no key and no error.
    for (const auto& m : found) keys.push_back(m->GetMessageKey());
    engine->SendMessageReceipts(keys, [printer](int32_t code, const std::string& message) {
      printer->Print(LineCommand::ResultLine("receipts", code, message));
    });
  });
}

void ReceiptCommands::ReceiptCounts(const LineCommand& command) {
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  engine_->QueryLocalMessageByMessageID(IDs(command), [printer, engine](int32_t code, const std::string& message,
                                                                        Found found) {
    if (code != 0) return printer->Print(LineCommand::ResultLine("receipt_counts", code, message));
    std::vector<im::MessageKey> keys;
    for (const auto& m : found) keys.push_back(m->GetMessageKey());
    engine->GetGroupMessageReceipts(
        keys, [printer](int32_t code, const std::string& message,
                        const std::vector<im::GroupMessageReceiptInfo>& receipts) {
          // The count lines go out ahead of the result line, so a reader can take the result as
          // the end of the list.
          for (const im::GroupMessageReceiptInfo& r : receipts) {
            printer->Print("receipt_count " + LineCommand::FormatField("id", r.message_id) +
                           " read=" + std::to_string(r.read_count) + " unread=" + std::to_string(r.unread_count));
          }
          printer->Print(LineCommand::ResultLine("receipt_counts", code, message));
        });
  });
}

void ReceiptCommands::ReadMembers(const LineCommand& command) {
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  // The options are read here and captured by value, since the callback must not rely on the
  // command reference after this method returns. Text without leading digits reads as 0.
  const uint32_t filter = static_cast<uint32_t>(std::strtoul(command.Option("filter", "0").c_str(), nullptr, 10));
  const uint64_t next = std::strtoull(command.Option("next", "0").c_str(), nullptr, 10);
  const uint32_t count = static_cast<uint32_t>(std::strtoul(command.Option("count", "100").c_str(), nullptr, 10));
  engine_->QueryLocalMessageByMessageID(
      {command.Word(0)}, [printer, engine, filter, next, count](int32_t code, const std::string& message,
                                                                Found found) {
        if (code != 0 || found.empty()) {
          // A lookup error keeps its own code and text. A lookup that succeeds with nothing found
          // becomes -1 and "not stored", and this check also guards the found.front() below.
          return printer->Print(LineCommand::ResultLine("read_members", code != 0 ? code : -1, code != 0 ? message : "not stored"));
        }
        // The message itself is moved out of found, which must not be read for it afterwards. To
        // page on, a script passes the printed next value back as next=, until finished=1.
        engine->GetGroupMessageReadMembers(
            std::move(found.front()), filter, next, count,
            [printer](int32_t code, const std::string& message, const im::GroupMessageReadMembers& page) {
              printer->Print(LineCommand::ResultLine("read_members", code, message) + " " +
                             LineCommand::FormatField("read", Join(page.read_member_list)) + " " +
                             LineCommand::FormatField("unread", Join(page.unread_member_list)) +
                             " next=" + std::to_string(page.next_sequence) +
                             " finished=" + (page.is_finished ? "1" : "0"));
            });
      });
}

void ReceiptCommands::StoredReceipt(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->QueryLocalMessageByMessageID({command.Word(0)}, [printer](int32_t code, const std::string& message,
                                                                     Found found) {
    if (code != 0 || found.empty()) {
      return printer->Print(LineCommand::ResultLine("stored_receipt", code != 0 ? code : -1, code != 0 ? message : "not stored"));
    }
    // These fields are read straight from the stored message with no further engine call, so they
    // show what this client has recorded. The reference is good only while found lives, that is,
    // within this callback.
    const im::Message& m = *found.front();
    printer->Print("stored_receipt " + LineCommand::FormatField("id", m.GetMessageUniqueID()) +
                   " peer_read=" + (m.receipt_peer_read ? "1" : "0") + " read=" +
                   std::to_string(m.receipt_read_count) + " unread=" + std::to_string(m.receipt_unread_count) +
                   " sent=" + (m.has_sent_receipt ? "1" : "0"));
  });
}

}  // namespace nerova::testing
