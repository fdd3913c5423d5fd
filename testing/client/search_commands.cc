/*
 * Searches messages in the local store or in the cloud and prints both kinds of answer in one
 * layout. ParamOf turns the command's words into the search parameters for either command,
 * PrintItems writes the hits and ResultHead starts the closing line. Each command then adds its
 * own ending, with the cloud search also giving the cursor for a following call.
 */
#include "testing/client/search_commands.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "testing/client/message_printer.h"

namespace nerova::testing {

namespace {

// Text without leading digits gives 0, the same as the default ParamOf uses for an option left
// out.
uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

// Fills the parameters of both searches, whichever one runs. For example "hello world all=1 c2c=u7
// size=20" gives the keywords hello and world, match type 1, a key of type 1 for u7, page size 20
// and page index 0.
im::MessageSearchParam ParamOf(const LineCommand& command) {
  im::MessageSearchParam param;
  for (const std::string& word : command.words()) {
    if (word.find('=') == std::string::npos) param.keyword_list.push_back(word);
  }
  param.keyword_list_match_type = command.Option("all") == "1" ? 1 : 0;
  // The c2c option is tested first, so it wins when both are given. With neither, the key stays as
  // the parameter object was made and no conversation is named.
  if (command.HasOption("c2c")) {
    param.conversation_key = std::make_unique<im::ConversationKey>(1, command.Option("c2c"));
  } else if (command.HasOption("group")) {
    param.conversation_key = std::make_unique<im::ConversationKey>(2, command.Option("group"));
  }
  param.page_size = Number(command.Option("size", "0"));
  param.page_index = Number(command.Option("page", "0"));
  param.search_count = Number(command.Option("count", "0"));
  param.search_cursor = command.Option("cursor");
  param.search_time_position = std::strtoull(command.Option("position", "0").c_str(), nullptr, 10);
  return param;
}

// An item's messages follow its own line directly, which is how a reader knows the conversation
// they belong to. Type 1 prints as "c2c_" and every other type as "group_", so u7 in type 1 reads
// "c2c_u7".
void PrintItems(EventPrinter* printer, const std::vector<im::MessageSearchResultItem>& items) {
  for (const im::MessageSearchResultItem& item : items) {
    printer->Print("search_item conversation=" + std::string(item.conversation_type == 1 ? "c2c_" : "group_") +
                   item.conversation_id + " count=" + std::to_string(item.message_count) +
                   " time=" + std::to_string(item.message_time));
    for (const auto& m : item.message_list) printer->Print("search_message " + MessagePrinter::Format(*m));
  }
}

// The message text is added only for a non-zero code, and total comes after it. The callers append
// their last fields to the returned line, so code 0 and total 12 start as "result search_local
// code=0 total=12".
std::string ResultHead(const std::string& name, int32_t code, const std::string& message, uint32_t total) {
  std::string line = "result " + name + " code=" + std::to_string(code);
  if (code != 0 && !message.empty()) {
    line += ' ';
    line += LineCommand::FormatField("message", message);
  }
  return line + " total=" + std::to_string(total);
}

}  // namespace

void SearchCommands::Register(TestClient* client) {
  client->AddCommand("search_local", "search_local <keyword>... [c2c=<peer>|group=<ID>] [all=1] [size=<n>] [page=<n>]",
                     [this](const LineCommand& command) { SearchLocal(command); });
  client->AddCommand("search_cloud",
                     "search_cloud <keyword>... [c2c=<peer>|group=<ID>] [all=1] count=<n> [cursor=<text>] "
                     "[position=<seconds>]",
                     [this](const LineCommand& command) { SearchCloud(command); });
}

void SearchCommands::SearchLocal(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->SearchLocalMessage(ParamOf(command), [printer](int32_t code, const std::string& message, uint32_t total,
                                                          const std::vector<im::MessageSearchResultItem>& items) {
    // Hits print before the result line, so that line marks the end of the output. Its items value
    // counts conversation entries on this page, while total is the engine's own figure.
    PrintItems(printer, items);
    printer->Print(ResultHead("search_local", code, message, total) + " items=" + std::to_string(items.size()));
  });
}

void SearchCommands::SearchCloud(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->SearchCloudMessage(
      ParamOf(command), [printer](int32_t code, const std::string& message, uint32_t total, const std::string& cursor,
                                  const std::vector<im::MessageSearchResultItem>& items) {
        PrintItems(printer, items);
        // The cursor is printed so that a script can hand it back as cursor= to carry on the
        // search.
        printer->Print(ResultHead("search_cloud", code, message, total) + " " +
                       LineCommand::FormatField("cursor", cursor) + " items=" + std::to_string(items.size()));
      });
}

}  // namespace nerova::testing
