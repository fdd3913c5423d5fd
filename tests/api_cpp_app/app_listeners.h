// Listener recorders of the app-side interface tests: each keeps its events
// as "kind:detail" lines in delivery order (an event heard off the main queue
// is marked so), adds them to one log shared by every listener (to check the
// order between listeners), and runs a hook after each event.
#ifndef NEROVA_TESTS_API_CPP_APP_APP_LISTENERS_H_
#define NEROVA_TESTS_API_CPP_APP_APP_LISTENERS_H_

#include <nerova/V2KEVConversation.h>
#include <nerova/V2KEVConversationListener.h>
#include <nerova/V2KEVGroup.h>
#include <nerova/V2KEVListener.h>
#include <nerova/V2KEVMessage.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/api_cpp_app/app_wait.h"

namespace app_test {

// Every listener event of a test, "<listener>|<event>", in delivery order.
std::vector<std::string> SharedLog();
void ClearSharedLog();

class EventLog {
 public:
  explicit EventLog(std::string name) : name_(std::move(name)) {}

  std::vector<std::string> events() const;
  // The message IDs the events named, where they name one.
  std::vector<std::string> ids() const;
  size_t count() const { return events().size(); }
  bool Saw(const std::string& event) const;

  // Runs after each event is recorded, on the delivering thread.
  std::function<void(const std::string&)> on_event;

 protected:
  void Record(const std::string& event, const std::string& id = "");

 private:
  std::string name_;
  std::vector<std::string> events_;
  std::vector<std::string> ids_;
};

class SDKRecorder : public V2KEVSDKListener, public EventLog {
 public:
  SDKRecorder() : EventLog("sdk") {}
  ~SDKRecorder() override { SettleBeforeDestroy(count() > 0); }
  void OnConnecting() override { Record("connecting"); }
  void OnConnectSuccess() override { Record("connected"); }
  void OnConnectFailed(int code, const V2KEVString&) override { Record("failed:" + std::to_string(code)); }
  void OnKickedOffline() override { Record("kicked"); }
  void OnUserSigExpired() override { Record("expired"); }
};

class SimpleRecorder : public V2KEVSimpleMsgListener, public EventLog {
 public:
  explicit SimpleRecorder(std::string name) : EventLog(std::move(name)) {}
  ~SimpleRecorder() override { SettleBeforeDestroy(count() > 0); }
  void OnRecvC2CTextMessage(const V2KEVString& id, const V2KEVUserFullInfo& sender, const V2KEVString& text) override {
    Record("c2c-text:" + Text(sender.userID) + ":" + Text(text), Text(id));
  }
  void OnRecvC2CCustomMessage(const V2KEVString& id, const V2KEVUserFullInfo& sender,
                              const V2KEVBuffer& data) override {
    Record("c2c-custom:" + Text(sender.userID) + ":" + Bytes(data), Text(id));
  }
  void OnRecvGroupTextMessage(const V2KEVString& id, const V2KEVString& group, const V2KEVGroupMemberFullInfo& sender,
                              const V2KEVString& text) override {
    Record("group-text:" + Text(group) + ":" + Text(sender.userID) + ":" + Text(text), Text(id));
  }
  void OnRecvGroupCustomMessage(const V2KEVString& id, const V2KEVString& group,
                                const V2KEVGroupMemberFullInfo& sender, const V2KEVBuffer& data) override {
    Record("group-custom:" + Text(group) + ":" + Text(sender.userID) + ":" + Bytes(data), Text(id));
  }
};

// "new:<sender>:<user or group>:<element types>" per message, and the read
// receipts of the user's own messages.
class AdvancedRecorder : public V2KEVAdvancedMsgListener, public EventLog {
 public:
  explicit AdvancedRecorder(std::string name) : EventLog(std::move(name)) {}
  ~AdvancedRecorder() override { SettleBeforeDestroy(count() > 0); }
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    std::string kinds;
    for (size_t i = 0; i < message.elemList.Size(); ++i) kinds += std::to_string(message.elemList[i]->elemType);
    const std::string peer = message.groupID.Empty() ? Text(message.userID) : Text(message.groupID);
    Record("new:" + Text(message.sender) + ":" + peer + ":" + kinds, Text(message.msgID));
  }
  // "receipt:<message ID>:<peer read>" per one-to-one receipt,
  // "receipt:<message ID>:<read>/<unread>" per group receipt.
  void OnRecvMessageReadReceipts(const NQV2KEVMessageReceiptVector& receipts) override {
    for (size_t i = 0; i < receipts.Size(); ++i) {
      const V2KEVMessageReceipt& r = receipts[i];
      Record("receipt:" + Text(r.msgID) + ":" +
                 (r.groupID.Empty() ? std::to_string(r.isPeerRead)
                                    : std::to_string(r.readCount) + "/" + std::to_string(r.unreadCount)),
             Text(r.msgID));
    }
  }
};

// "tips:<group>:<type>:<operator>:<members>:<member count>" per group tips
// element of a new message; other messages are not recorded.
class TipsRecorder : public V2KEVAdvancedMsgListener, public EventLog {
 public:
  explicit TipsRecorder(std::string name) : EventLog(std::move(name)) {}
  ~TipsRecorder() override { SettleBeforeDestroy(count() > 0); }
  void OnRecvNewMessage(const V2KEVMessage& message) override {
    for (size_t i = 0; i < message.elemList.Size(); ++i) {
      if (message.elemList[i]->elemType != V2KEV_ELEM_TYPE_GROUP_TIPS) continue;
      const auto& tips = static_cast<const V2KEVGroupTipsElem&>(*message.elemList[i]);
      std::string members;
      for (size_t m = 0; m < tips.memberList.Size(); ++m) {
        members += (m == 0 ? "" : ",") + Text(tips.memberList[m].userID);
      }
      Record("tips:" + Text(tips.groupID) + ":" + std::to_string(tips.type) + ":" + Text(tips.opMember.userID) +
                 ":" + members + ":" + std::to_string(tips.memberCount),
             Text(message.msgID));
    }
  }
};

// "sync_finish", "new:<id>", "changed:<id>[:pinned]", "deleted:<id>",
// "total:<n>", "filter:<type>:<n>".
class ConversationRecorder : public V2KEVConversationListener, public EventLog {
 public:
  ConversationRecorder() : EventLog("conversation") {}
  ~ConversationRecorder() override { SettleBeforeDestroy(count() > 0); }
  void OnSyncServerFinish() override { Record("sync_finish"); }
  void OnSyncServerFailed() override { Record("sync_failed"); }
  void OnNewConversation(const NQV2KEVConversationVector& list) override {
    for (size_t i = 0; i < list.Size(); ++i) Record("new:" + Text(list[i].conversationID));
  }
  void OnConversationChanged(const NQV2KEVConversationVector& list) override {
    for (size_t i = 0; i < list.Size(); ++i) {
      Record("changed:" + Text(list[i].conversationID) + (list[i].isPinned ? ":pinned" : ""));
    }
  }
  void OnConversationDeleted(const NQV2KEVStringVector& ids) override {
    for (size_t i = 0; i < ids.Size(); ++i) Record("deleted:" + Text(ids[i]));
  }
  void OnTotalUnreadMessageCountChanged(uint64_t count) override { Record("total:" + std::to_string(count)); }
  void OnUnreadMessageCountChangedByFilter(const V2KEVConversationListFilter& filter, uint64_t count) override {
    Record("filter:" + std::to_string(filter.type) + ":" + std::to_string(count));
  }
};

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_LISTENERS_H_
