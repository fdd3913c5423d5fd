/*
 * Changes a stored message through two chained asynchronous engine calls. Modify reads the options
 * and queries the local store; the query's callback replaces the elements and passes the message
 * to ModifyMessage, whose callback prints the outcome. A failed lookup ends the chain early with
 * its own result line.
 */
#include "testing/client/modify_commands.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/element/text_element.h"
#include "core/model/message/message.h"
#include "testing/client/message_printer.h"

namespace nerova::testing {

namespace {

// The message text is added only for a nonzero code, and only when there is some.
std::string ResultLine(int32_t code, const std::string& message) {
  std::string line = "result modify code=" + std::to_string(code);
  if (code != 0 && !message.empty()) {
    line += ' ';
    line += LineCommand::FormatField("message", message);
  }
  return line;
}

}  // namespace

void ModifyCommands::Register(TestClient* client) {
  client->AddCommand("modify", "modify <message ID> text=<word> [version=<n>]",
                     [this](const LineCommand& command) { Modify(command); });
}

void ModifyCommands::Modify(const LineCommand& command) {
  const std::string text = command.Option("text");
  // Remembered separately because the parsed number alone cannot distinguish version=0 from no
  // version option.
  const bool has_version = command.HasOption("version");
  const uint64_t version = std::strtoull(command.Option("version", "0").c_str(), nullptr, 10);
  // The callbacks capture these pointers instead of this, and run after Modify may have returned.
  // The printer and engine must therefore outlive any pending request.
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  // The message comes from this client's store, as an app takes it from
  // the message it shows.
  engine_->QueryLocalMessageByMessageID(
      {command.Word(0)}, [printer, engine, text, has_version, version](
                             int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Message>> found) {
        if (code != 0 || found.empty()) {
          // A failed query keeps its own code and text. A query that succeeds but finds nothing
          // has code 0, which would read as success, so -1 is reported instead.
          printer->Print(ResultLine(code != 0 ? code : -1, code != 0 ? message : "not stored"));
          return;
        }
        std::unique_ptr<im::Message> changed = std::move(found.front());
        // Clearing first leaves exactly one element, whatever the stored message held.
        changed->message_elements.clear();
        auto element = std::make_unique<im::TextElement>();
        element->content = text;
        changed->message_elements.push_back(std::move(element));
        // Without the option, the version that came with the stored copy is left in place.
        if (has_version) changed->message_version = version;
        engine->ModifyMessage(std::move(changed), [printer](int32_t code, const std::string& message,
                                                            std::unique_ptr<im::Message> result) {
          std::string line = ResultLine(code, message);
          // The returned message may be null, so the version and message fields appear only when
          // there is one.
          if (result) {
            line += " version=" + std::to_string(result->message_version) + " " + MessagePrinter::Format(*result);
          }
          printer->Print(line);
        });
      });
}

}  // namespace nerova::testing
