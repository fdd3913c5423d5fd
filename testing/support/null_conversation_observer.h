// NullConversationObserver: a conversation observer that ignores every event,
// for test observers, the test client's printers and the benchmarks that
// watch only a few of them (they override those).
#ifndef NEROVA_TESTING_SUPPORT_NULL_CONVERSATION_OBSERVER_H_
#define NEROVA_TESTING_SUPPORT_NULL_CONVERSATION_OBSERVER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/observer/im_conversation_observer.h"

namespace nerova::testing {

class NullConversationObserver : public im::IMConversationObserver {
 public:
  void OnSyncServerStart() override {}
  void OnSyncServerFinish(int32_t&, const std::string&) override {}
  void OnNewConversation(const ConversationList&) override {}
  void OnConversationChanged(const ConversationList&) override {}
  void OnConversationDeleted(const std::vector<im::ConversationKey>&) override {}
  void OnTotalUnreadMessageCountChanged(const im::ConversationListFilter*, uint64_t) override {}
  void OnConversationGroupCreated(const std::string&, const ConversationList&) override {}
  void OnConversationGroupDeleted(const std::string&) override {}
  void OnConversationGroupNameChanged(const std::string&, const std::string&) override {}
  void OnConversationsAddedToGroup(const std::string&, const ConversationList&) override {}
  void OnConversationsDeletedFromGroup(const std::string&, const ConversationList&) override {}
  void OnExperimentalNotify(const std::string&) override {}
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_NULL_CONVERSATION_OBSERVER_H_
