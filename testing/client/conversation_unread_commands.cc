#include "testing/client/conversation_unread_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "testing/support/null_conversation_observer.h"

namespace nerova::testing {
namespace {

// Prints each new overall unread total.
class UnreadTotalEvents : public nerova::testing::NullConversationObserver {
 public:
  explicit UnreadTotalEvents(EventPrinter* printer) : printer_(printer) {}

  void OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) override {
    if (filter == nullptr || filter->IsNull()) printer_->Print("event unread_total value=" + std::to_string(count));
  }

 private:
  EventPrinter* const printer_;
};

// The most conversations one "conversations" command lists.
constexpr uint32_t kListCount = 100;

}  // namespace

ConversationUnreadCommands::ConversationUnreadCommands(EventPrinter* printer, im::IMEngine* engine)
    : printer_(printer), engine_(engine), observer_(std::make_shared<UnreadTotalEvents>(printer)) {}

ConversationUnreadCommands::~ConversationUnreadCommands() = default;

void ConversationUnreadCommands::Register(TestClient* client) {
  engine_->SetConversationObserver(observer_);
  client->AddCommand("conversations", "conversations", [this](const LineCommand& command) { List(command); });
  client->AddCommand("unread_total", "unread_total", [this](const LineCommand& command) { Total(command); });
}

void ConversationUnreadCommands::List(const LineCommand&) {
  im::ConversationListFilter filter;
  filter.count = kListCount;
  EventPrinter* printer = printer_;
  engine_->GetConversationList(filter, [printer](int32_t code, const std::string& message,
                                                 std::vector<std::unique_ptr<im::Conversation>> list, uint64_t, bool) {
    for (const auto& conversation : list) {
      printer->Print("conversation " + LineCommand::FormatField("key", conversation->GetConversationKey().ToString()) +
                     " unread=" + std::to_string(conversation->unread_message_count) + " " +
                     LineCommand::FormatField("name", conversation->group_name) + " " +
                     LineCommand::FormatField("last", conversation->last_message != nullptr
                                                          ? conversation->last_message->GetMessageUniqueID()
                                                          : std::string("-")));
    }
    printer->Print(LineCommand::ResultLine("conversations", code, message) + " count=" + std::to_string(list.size()));
  });
}

void ConversationUnreadCommands::Total(const LineCommand&) {
  EventPrinter* printer = printer_;
  engine_->GetUnreadMessageCount(im::ConversationListFilter(), [printer](int32_t code, const std::string& message,
                                                                        const im::ConversationListFilter&,
                                                                        uint64_t count) {
    printer->Print(LineCommand::ResultLine("unread_total", code, message) + " value=" + std::to_string(count));
  });
}

}  // namespace nerova::testing
