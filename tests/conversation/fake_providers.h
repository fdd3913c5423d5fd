// Providers of the engine played by tests: answers from maps, either at
// once or held until the test releases them; every request is counted.
#ifndef NEROVA_TESTS_CONVERSATION_FAKE_PROVIDERS_H_
#define NEROVA_TESTS_CONVERSATION_FAKE_PROVIDERS_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/engine/util/module_util.h"

namespace conversation_test {

class FakeProviders : public BriefUserInfoProvider, public BriefGroupInfoProvider, public MessageProvider {
 public:
  // Answers wait here while |hold| is set.
  bool hold = false;
  std::vector<std::function<void()>> held;
  void Release() {
    auto pending = std::move(held);
    held.clear();
    for (auto& answer : pending) answer();
  }

  BriefUserInfoMap users;
  BriefGroupInfoMap groups;
  ReceiveMessageOptionMap options;
  std::vector<std::shared_ptr<im::Message>> messages;
  int user_requests = 0, fetch_requests = 0, group_requests = 0, last_requests = 0, list_requests = 0;

  void GetUsersBriefInfo(const std::vector<std::string>& ids, bool, BriefUserInfoCallback callback) override {
    ++user_requests;
    Answer([this, ids, cb = Share(std::move(callback))] { std::move(*cb).Run(0, "OK", Pick(users, ids)); });
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& ids) override { return Pick(users, ids); }
  void FetchUsersBriefInfo(const std::vector<std::string>& ids, BriefUserInfoCallback callback) override {
    ++fetch_requests;
    Answer([this, ids, cb = Share(std::move(callback))] { std::move(*cb).Run(0, "OK", Pick(users, ids)); });
  }
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>& ids) override {
    ReceiveMessageOptionMap out;
    for (const auto& id : ids) {
      if (options.count(id)) out[id] = options[id];
    }
    return out;
  }
  void GetBriefGroupInfo(const std::vector<std::string>& ids, BriefGroupInfoCallback callback) override {
    ++group_requests;
    Answer([this, ids, cb = Share(std::move(callback))] { std::move(*cb).Run(0, "OK", Pick(groups, ids)); });
  }
  bool IsJoinedGroup(const std::string&) override { return true; }
  void SendMessage(std::unique_ptr<im::Message>, OwnedMessageCallback) override {}
  void ModifyMessage(std::unique_ptr<im::Message>, OwnedMessageCallback) override {}
  void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) override {
    ++last_requests;
    Answer([this, user_id, cb = Share(std::move(callback))] {
      std::move(*cb).Run(0, "OK", Newest(im::ConversationKey(1, user_id)));
    });
  }
  void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) override {
    ++last_requests;
    Answer([this, group_id, cb = Share(std::move(callback))] {
      std::move(*cb).Run(0, "OK", Newest(im::ConversationKey(2, group_id)));
    });
  }
  void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) override {
    ++list_requests;
    Answer([this, keys, cb = Share(std::move(callback))] {
      std::vector<std::shared_ptr<im::Message>> found;
      for (const auto& m : messages) {
        for (const auto& k : keys) {
          if (m->GetMessageKey() == k) found.push_back(m);
        }
      }
      std::move(*cb).Run(0, "OK", found);
    });
  }

 private:
  template <typename Callback>
  static std::shared_ptr<Callback> Share(Callback callback) {
    return std::make_shared<Callback>(std::move(callback));
  }
  template <typename Map>
  static Map Pick(const Map& all, const std::vector<std::string>& ids) {
    Map out;
    for (const auto& id : ids) {
      auto it = all.find(id);
      if (it != all.end()) out[id] = it->second;
    }
    return out;
  }
  std::shared_ptr<im::Message> Newest(const im::ConversationKey& key) {
    for (const auto& m : messages) {
      if (GetConversationKeyOfMessage(m.get()) == key) return m;
    }
    return nullptr;
  }
  void Answer(std::function<void()> answer) {
    if (hold) {
      held.push_back(std::move(answer));
    } else {
      answer();
    }
  }
};

}  // namespace conversation_test

#endif  // NEROVA_TESTS_CONVERSATION_FAKE_PROVIDERS_H_
