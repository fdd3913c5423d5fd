#include "testing/client/extension_commands.h"

#include <cstdlib>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/message/message.h"

namespace nerova::testing {

namespace {

uint32_t Number(const LineCommand& command, const std::string& key, const char* fallback) {
  return static_cast<uint32_t>(std::strtoul(command.Option(key, fallback).c_str(), nullptr, 10));
}

}  // namespace

void ExtensionCommands::Register(TestClient* client) {
  client->AddCommand("ext_set", "ext_set <message ID> <key>=<value> ...",
                     [this](const LineCommand& command) { Set(command); });
  client->AddCommand("ext_get", "ext_get <message ID>", [this](const LineCommand& command) { Get(command); });
  client->AddCommand("ext_delete", "ext_delete <message ID> [<key> ...]",
                     [this](const LineCommand& command) { Delete(command); });
  client->AddCommand("react_add", "react_add <message ID> <reaction>",
                     [this](const LineCommand& command) { React(command, true); });
  client->AddCommand("react_remove", "react_remove <message ID> <reaction>",
                     [this](const LineCommand& command) { React(command, false); });
  client->AddCommand("react_get", "react_get <message ID> [max=<n>]",
                     [this](const LineCommand& command) { Reactions(command); });
  client->AddCommand("react_users", "react_users <message ID> <reaction> [next=<n>] [count=<n>]",
                     [this](const LineCommand& command) { Users(command); });
}

void ExtensionCommands::WithMessage(const LineCommand& command,
                                    std::function<void(std::unique_ptr<im::Message>)> then) {
  EventPrinter* printer = printer_;
  const std::string name = command.name();
  engine_->QueryLocalMessageByMessageID(
      {command.Word(0)}, [printer, name, then](int32_t code, const std::string& message,
                                               std::vector<std::unique_ptr<im::Message>> found) {
        if (code != 0 || found.empty()) {
          printer->Print(LineCommand::ResultLine(name, code != 0 ? code : -1, code != 0 ? message : "not stored"));
          return;
        }
        then(std::move(found.front()));
      });
}

void ExtensionCommands::Set(const LineCommand& command) {
  std::vector<im::MessageExtensionItem> items;
  for (size_t i = 1; i < command.words().size(); ++i) {
    const std::string& word = command.words()[i];
    const size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    im::MessageExtensionItem item;
    item.key = word.substr(0, equals);
    item.value = word.substr(equals + 1);
    items.push_back(std::move(item));
  }
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  WithMessage(command, [printer, engine, items](std::unique_ptr<im::Message> message) {
    engine->SetMessageExtensions(
        std::move(message), items,
        [printer](int32_t code, const std::string& text, const std::vector<im::MessageExtensionResultItem>& results) {
          std::string list;
          for (const auto& result : results) {
            if (!list.empty()) list += ",";
            list += std::to_string(result.error_code) + ":" + result.extension.key + "=" + result.extension.value +
                    "@" + std::to_string(result.extension.sequence);
          }
          printer->Print(LineCommand::ResultLine("ext_set", code, text) + " " + LineCommand::FormatField("results", list));
        });
  });
}

void ExtensionCommands::Get(const LineCommand& command) {
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  WithMessage(command, [printer, engine](std::unique_ptr<im::Message> message) {
    engine->GetMessageExtensions(
        std::move(message),
        [printer](int32_t code, const std::string& text, const std::vector<im::MessageExtensionItem>& items) {
          std::string list;
          for (const auto& item : items) list += (list.empty() ? "" : ",") + item.key + "=" + item.value;
          printer->Print(LineCommand::ResultLine("ext_get", code, text) + " " + LineCommand::FormatField("items", list));
        });
  });
}

void ExtensionCommands::Delete(const LineCommand& command) {
  std::vector<std::string> keys(command.words().begin() + (command.words().empty() ? 0 : 1), command.words().end());
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  WithMessage(command, [printer, engine, keys](std::unique_ptr<im::Message> message) {
    engine->DeleteMessageExtensions(
        std::move(message), keys,
        [printer](int32_t code, const std::string& text, const std::vector<im::MessageExtensionResultItem>&) {
          printer->Print(LineCommand::ResultLine("ext_delete", code, text));
        });
  });
}

void ExtensionCommands::React(const LineCommand& command, bool add) {
  const std::string reaction = command.Word(1);
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  WithMessage(command, [printer, engine, reaction, add](std::unique_ptr<im::Message> message) {
    auto done = [printer, add](int32_t code, const std::string& text) {
      printer->Print(LineCommand::ResultLine(add ? "react_add" : "react_remove", code, text));
    };
    if (add) {
      engine->AddMessageReaction(std::move(message), reaction, done);
    } else {
      engine->RemoveMessageReaction(std::move(message), reaction, done);
    }
  });
}

void ExtensionCommands::Reactions(const LineCommand& command) {
  const uint32_t max_users = Number(command, "max", "10");
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  WithMessage(command, [printer, engine, max_users](std::unique_ptr<im::Message> message) {
    engine->GetMessageReactions(
        {message->GetMessageKey()}, max_users,
        [printer](int32_t code, const std::string& text,
                  const std::vector<im::MessageReactionResultItem>& results) {
          std::string list;
          for (const auto& result : results) {
            for (const auto& item : result.reaction_item_list) {
              list += item.reaction_id + ":" + std::to_string(item.total_user_count) + ":";
              for (size_t i = 0; i < item.user_id_list.size(); ++i) list += (i ? "|" : "") + item.user_id_list[i];
              list += ";";
            }
          }
          printer->Print(LineCommand::ResultLine("react_get", code, text) + " " + LineCommand::FormatField("reactions", list));
        });
  });
}

void ExtensionCommands::Users(const LineCommand& command) {
  const std::string reaction = command.Word(1);
  const uint32_t next = Number(command, "next", "0");
  const uint32_t count = Number(command, "count", "20");
  EventPrinter* printer = printer_;
  im::IMEngine* engine = engine_;
  WithMessage(command, [printer, engine, reaction, next, count](std::unique_ptr<im::Message> message) {
    engine->GetMessageReactionUserList(
        std::move(message), reaction, next, count,
        [printer](int32_t code, const std::string& text, const std::vector<im::UserInfo>& users, uint32_t next_seq,
                  bool finished) {
          std::string list;
          for (const auto& user : users) list += (list.empty() ? "" : ",") + user.user_id;
          printer->Print(LineCommand::ResultLine("react_users", code, text) + " next=" + std::to_string(next_seq) +
                         " finished=" + (finished ? "1" : "0") + " " + LineCommand::FormatField("users", list));
        });
  });
}

}  // namespace nerova::testing
