#include "testing/client/conversation_group_commands.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "testing/support/null_conversation_observer.h"

namespace nerova::testing {

namespace {

using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
using Results = std::vector<im::ConversationOperationResult>;

std::string GroupCommandsJoined(const std::vector<std::string>& texts) {
  std::string text;
  for (const std::string& item : texts) text += (text.empty() ? "" : ",") + item;
  return text;
}

std::string Keys(const ConversationList& conversations) {
  std::vector<std::string> keys;
  for (const auto& conversation : conversations) keys.push_back(conversation->GetConversationKey().ToString());
  return GroupCommandsJoined(keys);
}

// "c2c_<ID>" or "group_<ID>"; an invalid key for anything else.
im::ConversationKey KeyOf(const std::string& text) {
  if (text.rfind("c2c_", 0) == 0) return im::ConversationKey(1, text.substr(4));
  if (text.rfind("group_", 0) == 0) return im::ConversationKey(2, text.substr(6));
  return im::ConversationKey();
}

std::vector<im::ConversationKey> KeysFrom(const LineCommand& command, size_t first) {
  std::vector<im::ConversationKey> keys;
  for (size_t i = first; i < command.words().size(); ++i) keys.push_back(KeyOf(command.words()[i]));
  return keys;
}

// Prints the conversation-group and change events as one line each.
class ConversationGroupEvents : public nerova::testing::NullConversationObserver {
 public:
  explicit ConversationGroupEvents(EventPrinter* printer) : printer_(printer) {}

  void OnConversationChanged(const ConversationList& conversations) override {
    std::vector<std::string> items;
    for (const auto& conversation : conversations) {
      items.push_back(conversation->GetConversationKey().ToString() + ":" +
                      (conversation->IsPlaceHead() ? "pinned" : "unpinned") + ":" +
                      std::to_string(conversation->mark_value));
    }
    printer_->Print("event conv_changed " + LineCommand::FormatField("conversations", GroupCommandsJoined(items)));
  }
  void OnConversationGroupCreated(const std::string& name, const ConversationList& conversations) override {
    printer_->Print("event conv_group_created " + LineCommand::FormatField("name", name) + " " +
                    LineCommand::FormatField("conversations", Keys(conversations)));
  }
  void OnConversationGroupDeleted(const std::string& name) override {
    printer_->Print("event conv_group_deleted " + LineCommand::FormatField("name", name));
  }
  void OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) override {
    printer_->Print("event conv_group_renamed " + LineCommand::FormatField("old", old_name) + " " +
                    LineCommand::FormatField("new", new_name));
  }
  void OnConversationsAddedToGroup(const std::string& name, const ConversationList& conversations) override {
    printer_->Print("event conv_group_added " + LineCommand::FormatField("name", name) + " " +
                    LineCommand::FormatField("conversations", Keys(conversations)));
  }
  void OnConversationsDeletedFromGroup(const std::string& name, const ConversationList& conversations) override {
    printer_->Print("event conv_group_removed " + LineCommand::FormatField("name", name) + " " +
                    LineCommand::FormatField("conversations", Keys(conversations)));
  }

 private:
  EventPrinter* const printer_;
};

}  // namespace

ConversationGroupCommands::ConversationGroupCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), observer_(std::make_shared<ConversationGroupEvents>(printer)) {}

ConversationGroupCommands::~ConversationGroupCommands() = default;

void ConversationGroupCommands::Register(TestClient* client) {
  engine_->SetConversationObserver(observer_);
  client->AddCommand("conv_group_create", "conv_group_create <name> <key> [<key> ...]",
                     [this](const LineCommand& command) { Create(command); });
  client->AddCommand("conv_group_rename", "conv_group_rename <old name> <new name>",
                     [this](const LineCommand& command) { Rename(command); });
  client->AddCommand("conv_group_delete", "conv_group_delete <name>",
                     [this](const LineCommand& command) { Delete(command); });
  client->AddCommand("conv_group_add", "conv_group_add <name> <key> [<key> ...]",
                     [this](const LineCommand& command) { Members(command, true); });
  client->AddCommand("conv_group_remove", "conv_group_remove <name> <key> [<key> ...]",
                     [this](const LineCommand& command) { Members(command, false); });
  client->AddCommand("conv_groups", "conv_groups", [this](const LineCommand& command) { List(command); });
  client->AddCommand("conv_pin", "conv_pin <key> on|off", [this](const LineCommand& command) { Pin(command); });
  client->AddCommand("conv_mark", "conv_mark <key> <mark type> on|off",
                     [this](const LineCommand& command) { Mark(command); });
}

void ConversationGroupCommands::Mark(const LineCommand& command) {
  EventPrinter* printer = printer_;
  const uint64_t type = std::strtoull(command.Word(1).c_str(), nullptr, 10);
  engine_->MarkConversation({KeyOf(command.Word(0))}, {type}, command.Word(2) == "on",
                            [printer](int32_t code, const std::string& message, const Results&) {
                              printer->Print(LineCommand::ResultLine("conv_mark", code, message));
                            });
}

void ConversationGroupCommands::Create(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->CreateConversationGroup(command.Word(0), KeysFrom(command, 1),
                                   [printer](int32_t code, const std::string& message, const Results&) {
                                     printer->Print(LineCommand::ResultLine("conv_group_create", code, message));
                                   });
}

void ConversationGroupCommands::Rename(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->RenameConversationGroup(command.Word(0), command.Word(1),
                                   [printer](int32_t code, const std::string& message) {
                                     printer->Print(LineCommand::ResultLine("conv_group_rename", code, message));
                                   });
}

void ConversationGroupCommands::Delete(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->DeleteConversationGroup(command.Word(0), [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("conv_group_delete", code, message));
  });
}

void ConversationGroupCommands::Members(const LineCommand& command, bool add) {
  EventPrinter* printer = printer_;
  const std::string name = add ? "conv_group_add" : "conv_group_remove";
  auto done = [printer, name](int32_t code, const std::string& message, const Results&) {
    printer->Print(LineCommand::ResultLine(name, code, message));
  };
  if (add) {
    engine_->AddConversationsToGroup(command.Word(0), KeysFrom(command, 1), done);
  } else {
    engine_->DeleteConversationsFromGroup(command.Word(0), KeysFrom(command, 1), done);
  }
}

void ConversationGroupCommands::List(const LineCommand& /*command*/) {
  EventPrinter* printer = printer_;
  engine_->GetConversationGroupList([printer](int32_t code, const std::string& message,
                                              const std::vector<std::string>& names) {
    printer->Print(LineCommand::ResultLine("conv_groups", code, message) + " " + LineCommand::FormatField("groups", GroupCommandsJoined(names)));
  });
}

void ConversationGroupCommands::Pin(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->PinConversation(KeyOf(command.Word(0)), command.Word(1) == "on",
                           [printer](int32_t code, const std::string& message) {
                             printer->Print(LineCommand::ResultLine("conv_pin", code, message));
                           });
}

}  // namespace nerova::testing
