/*
 * Looks up stored messages and revokes them by ID, printing what the engine answers. Lookup needs
 * a single query, while Revoke queries first and then starts the revocation from the query's
 * callback, using the key of the message found. The callbacks hold copies of the pointers and
 * strings they need, not this.
 */
#include "testing/client/revoke_commands.h"

#include <memory>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/message/message.h"
#include "testing/client/message_printer.h"

namespace nerova::testing {

void RevokeCommands::Register(TestClient* client) {
  client->AddCommand("lookup", "lookup <message ID> [<message ID> ...]",
                     [this](const LineCommand& command) { Lookup(command); });
  client->AddCommand("revoke", "revoke <message ID> [reason=<word>]",
                     [this](const LineCommand& command) { Revoke(command); });
}

void RevokeCommands::Lookup(const LineCommand& command) {
  std::vector<std::string> ids;
  for (const std::string& word : command.words()) {
    // Words with an equals sign are options, not IDs, and are left out of the query.
    if (word.find('=') == std::string::npos) ids.push_back(word);
  }
  EventPrinter* printer = printer_;
  engine_->QueryLocalMessageByMessageID(
      ids, [printer](int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Message>> found) {
        for (const auto& m : found) printer->Print("lookup_message " + MessagePrinter::Format(*m));
        // The count tells a script how many IDs matched: three asked for and two found print two
        // message lines and count=2.
        printer->Print(LineCommand::ResultLine("lookup", code, message) + " count=" + std::to_string(found.size()));
      });
}

void RevokeCommands::Revoke(const LineCommand& command) {
  // Copied into the callback below, because the revocation starts after the lookup answers, when
  // the command may be gone.
  const std::string reason = command.Option("reason");
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  // The key comes from this client's store, as an app takes it from the
  // message it shows.
  engine_->QueryLocalMessageByMessageID(
      {command.Word(0)}, [printer, engine, reason](int32_t code, const std::string& message,
                                                   std::vector<std::unique_ptr<im::Message>> found) {
        if (code != 0 || found.empty()) {
          // A failed lookup passes its own code on; an empty one has code 0, which would read as
          // success, so -1 takes its place.
          printer->Print(LineCommand::ResultLine("revoke", code != 0 ? code : -1, code != 0 ? message : "not stored"));
          return;
        }
        engine->RevokeMessage(found.front()->GetMessageKey(), reason,
                              [printer](int32_t code, const std::string& message) {
                                printer->Print(LineCommand::ResultLine("revoke", code, message));
                              });
      });
}

}  // namespace nerova::testing
