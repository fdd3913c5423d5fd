/*
 * Turns topic command lines into engine calls and prints the engine's answers as result lines.
 * Register ties the command names to the private handlers and installs the observer for topic
 * events. A handler runs on the input thread, builds its arguments from the words of the line and
 * returns at once; the answer is printed later by a callback on the logic thread. The callbacks
 * hold just the printer, which therefore has to outlive every request still open.
 */
#include "testing/client/topic_commands.h"

#include <string>
#include <vector>

#include "core/engine/im_engine.h"

namespace nerova::testing {

namespace {

// Collects the words from |first| to the end. For "topic_delete C T1 T2" and first = 1 the result
// is T1, T2; when the line has no such words it is an empty list.
std::vector<std::string> TopicCommandsWordsFrom(const LineCommand& command, size_t first) {
  std::vector<std::string> words;
  for (size_t i = first; i < command.words().size(); ++i) words.push_back(command.words()[i]);
  return words;
}

}  // namespace

// The observer is made here but hears nothing until Register passes it to the engine.
TopicCommands::TopicCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), observer_(std::make_shared<TopicObserver>(printer)) {}

// The handlers capture this object, so it must live as long as the client can run commands.
void TopicCommands::Register(TestClient* client) {
  // The engine holds the observer weakly; observer_ is what keeps it alive.
  engine_->SetGroupObserver(observer_);
  client->AddCommand("topic_create", "topic_create <community ID> <name>",
                     [this](const LineCommand& command) { Create(command); });
  client->AddCommand("topic_delete", "topic_delete <community ID> <topic ID> [<topic ID> ...]",
                     [this](const LineCommand& command) { Delete(command); });
  client->AddCommand("topic_rename", "topic_rename <topic ID> <name>",
                     [this](const LineCommand& command) { Rename(command); });
  client->AddCommand("topic_list", "topic_list <community ID> [<topic ID> ...]",
                     [this](const LineCommand& command) { List(command); });
}

void TopicCommands::Create(const LineCommand& command) {
  im::GroupInfo topic;
  topic.community_id = command.Word(0);
  topic.group_name = command.Word(1);
  // Copied to a local so that the callback captures the pointer alone, not this object or the
  // command, whose reference may no longer be valid when the answer comes.
  EventPrinter* printer = printer_;
  engine_->CreateGroupTopic(topic, [printer](int32_t code, const std::string& message, const std::string& id) {
    printer->Print(LineCommand::ResultLine("topic_create", code, message) + " " + LineCommand::FormatField("topic_id", id));
  });
}

void TopicCommands::Delete(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->DeleteGroupTopic(
      command.Word(0), TopicCommandsWordsFrom(command, 1),
      [printer](int32_t code, const std::string& message, const std::vector<im::GroupTopicOperationResult>& results) {
        // Joins the outcome of each topic: T1 with code 0 and T2 with code 7 become "T1:0,T2:7".
        // These codes are separate from the code of the whole request, and without results the
        // field is empty.
        std::string text;
        for (const auto& result : results) {
          text += (text.empty() ? "" : ",") + result.topic_id + ":" + std::to_string(result.error_code);
        }
        printer->Print(LineCommand::ResultLine("topic_delete", code, message) + " " + LineCommand::FormatField("results", text));
      });
}

void TopicCommands::Rename(const LineCommand& command) {
  im::GroupInfoModifyParam param;
  // A topic is addressed by its own ID in the group ID field; the community is not passed.
  param.group_info.group_id = command.Word(0);
  param.group_info.group_name = command.Word(1);
  // Marks the name as the field to change; the rest of group_info keeps its defaults.
  param.modify_flag = im::GroupInfoModifyParam::kModifyGroupName;
  EventPrinter* printer = printer_;
  engine_->SetGroupTopicInfo(param, [printer](int32_t code, const std::string& message) {
    printer->Print(LineCommand::ResultLine("topic_rename", code, message));
  });
}

void TopicCommands::List(const LineCommand& command) {
  EventPrinter* printer = printer_;
  engine_->GetGroupTopics(
      command.Word(0), TopicCommandsWordsFrom(command, 1),
      [printer](int32_t code, const std::string& message, const std::vector<im::GroupTopicInfo>& topics) {
        // The topic lines come before the result line, so a parent that has read the result has
        // seen the whole list.
        for (const im::GroupTopicInfo& topic : topics) {
          // May be null: the topic then prints unread=0 and last=0. With a conversation, last=1
          // tells that it has a last message.
          const im::Conversation* conversation = topic.conversation.get();
          printer->Print("topic " + LineCommand::FormatField("id", topic.topic_info.group_id) + " " +
                         LineCommand::FormatField("name", topic.topic_info.group_name) +
                         " code=" + std::to_string(topic.error_code) + " unread=" +
                         std::to_string(conversation != nullptr ? conversation->unread_message_count : 0) +
                         " last=" + (conversation != nullptr && conversation->last_message != nullptr ? "1" : "0"));
        }
        printer->Print(LineCommand::ResultLine("topic_list", code, message) + " count=" + std::to_string(topics.size()));
      });
}

}  // namespace nerova::testing
