/*
 * Turns one command, already split into words, into a call on the friendship or signaling manager
 * and prints what comes back. Run picks the branch by the first word. Commands answered later get
 * a new printing callback, stored in callbacks_ before the call is made. The listen commands
 * register a printer owned by the object and print their own result line at once. Answers and
 * events share one print helper, so their lines have the same form.
 */
#include "tests/api_cpp_app/app_peer_relations.h"

#include <nerova/V2KEVFriendshipManager.h>
#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVSignalingManager.h>

#include <cstdio>

#include "tests/api_cpp_app/app_wait.h"

namespace app_test {
namespace {

// One line in one write, so that it never mixes with another thread's.
void AppPeerRelationsPrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  // stdout is usually fully buffered when it is a pipe, so without the flush a waiting reader
  // would not see the line yet.
  std::fflush(stdout);
}

class AppPeerRelationsPrintingCallback : public V2KEVCallback {
 public:
  explicit AppPeerRelationsPrintingCallback(std::string name) : name_(std::move(name)) {}
  void OnSuccess() override { AppPeerRelationsPrintLine("result " + name_ + " code=0"); }
  void OnError(int code, const V2KEVString&) override { AppPeerRelationsPrintLine("result " + name_ + " code=" + std::to_string(code)); }

 private:
  std::string name_;
};

// Two codes can appear: code is that of the call, user_code is the result for the user being
// added. A failed call has no user_code.
class PrintingAddFriend : public V2KEVValueCallback<V2KEVFriendOperationResult> {
 public:
  void OnSuccess(const V2KEVFriendOperationResult& result) override {
    AppPeerRelationsPrintLine("result add_friend code=0 user_code=" + std::to_string(result.resultCode));
  }
  void OnError(int code, const V2KEVString&) override { AppPeerRelationsPrintLine("result add_friend code=" + std::to_string(code)); }
};

}  // namespace

class PeerRelations::FriendPrinter : public V2KEVFriendshipListener {
 public:
  void OnFriendListAdded(const NQV2KEVFriendInfoVector& infos) override {
    std::string ids;
    // The comma goes before each item but the first: bob and carol give "bob,carol", and an empty
    // list leaves nothing after "added=".
    for (size_t i = 0; i < infos.Size(); ++i) ids += (i == 0 ? "" : ",") + Text(infos[i].userID);
    AppPeerRelationsPrintLine("friends added=" + ids);
  }
  void OnFriendListDeleted(const NQV2KEVStringVector& user_ids) override {
    std::string ids;
    for (size_t i = 0; i < user_ids.Size(); ++i) ids += (i == 0 ? "" : ",") + Text(user_ids[i]);
    AppPeerRelationsPrintLine("friends deleted=" + ids);
  }
};

class PeerRelations::SignalPrinter : public V2KEVSignalingListener {
 public:
  void OnReceiveNewInvitation(const V2KEVString& id, const V2KEVString& inviter, const V2KEVString&,
                              const NQV2KEVStringVector&, const V2KEVString& data) override {
    AppPeerRelationsPrintLine("signal invited id=" + Text(id) + " from=" + Text(inviter) + " data=" + Text(data));
  }
  void OnInviteeAccepted(const V2KEVString& id, const V2KEVString& invitee, const V2KEVString&) override {
    AppPeerRelationsPrintLine("signal accepted id=" + Text(id) + " by=" + Text(invitee));
  }
  void OnInvitationTimeout(const V2KEVString& id, const NQV2KEVStringVector& invitees) override {
    AppPeerRelationsPrintLine("signal timeout id=" + Text(id) + " invitees=" + std::to_string(invitees.Size()));
  }
};

PeerRelations::PeerRelations()
    : friends_(std::make_unique<FriendPrinter>()), signals_(std::make_unique<SignalPrinter>()) {}
// Defaulted here because unique_ptr needs the complete printer classes to delete them, and the
// header only declares them.
PeerRelations::~PeerRelations() = default;

bool PeerRelations::Run(const std::vector<std::string>& words) {
  V2KEVManager* manager = V2KEVManager::GetInstance();
  // A missing argument reads as an empty string: "add_friend bob" sends an empty wording.
  auto word = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
  // The caller must pass at least one word.
  const std::string& command = words[0];
  if (command == "add_friend") {
    auto* callback = new PrintingAddFriend();
    // The vector owns the callback from here on and never drops it while this object lives. Growth
    // moves the pointers, not the callbacks, so the raw pointer stays valid.
    callbacks_.emplace_back(callback);
    V2KEVFriendAddApplication application;
    application.userID = word(1).c_str();
    application.addWording = word(2).c_str();
    manager->GetFriendshipManager()->AddFriend(application, callback);
  } else if (command == "friend_listen") {
    // No callback is involved, so the result line is printed right after the call.
    manager->GetFriendshipManager()->AddFriendListener(friends_.get());
    AppPeerRelationsPrintLine("result friend_listen code=0");
  } else if (command == "signal_listen") {
    manager->GetSignalingManager()->AddSignalingListener(signals_.get());
    AppPeerRelationsPrintLine("result signal_listen code=0");
  } else if (command == "signal_accept") {
    auto* callback = new AppPeerRelationsPrintingCallback("signal_accept");
    callbacks_.emplace_back(callback);
    manager->GetSignalingManager()->Accept(word(1).c_str(), word(2).c_str(), callback);
  } else {
    // False means only that the word is not one of these commands; a known command returns true
    // even if its answer is an error.
    return false;
  }
  return true;
}

}  // namespace app_test
