/*
 * Turns the engine's topic callbacks into single event lines on the shared printer. It keeps no
 * state besides the printer pointer, so each line is built from the callback's arguments alone.
 */
#include "testing/client/topic_observer.h"

#include "testing/support/line_command.h"

namespace nerova::testing {

void TopicObserver::OnTopicCreated(const std::string& group_id, const std::string& topic_id) {
  printer_->Print("event topic_created " + LineCommand::FormatField("community", group_id) + " " +
                  LineCommand::FormatField("topic", topic_id));
}

void TopicObserver::OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) {
  std::string joined;
  // The comma goes before every ID but the first: T1 and T2 give "T1,T2", an empty list gives an
  // empty field.
  for (const std::string& topic_id : topic_ids) joined += (joined.empty() ? "" : ",") + topic_id;
  printer_->Print("event topic_deleted " + LineCommand::FormatField("community", group_id) + " " +
                  LineCommand::FormatField("topics", joined));
}

void TopicObserver::OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) {
  // A topic may come without a conversation; it then counts as having nothing unread.
  const uint64_t unread = topic_info.conversation != nullptr ? topic_info.conversation->unread_message_count : 0;
  printer_->Print("event topic_changed " + LineCommand::FormatField("community", group_id) + " " +
                  LineCommand::FormatField("topic", topic_info.topic_info.group_id) + " " +
                  LineCommand::FormatField("name", topic_info.topic_info.group_name) +
                  " unread=" + std::to_string(unread));
}

}  // namespace nerova::testing
