/*
 * Carries out the peer's group commands. Run compares the first word, creates a printing callback,
 * stores it in callbacks_ and passes the raw pointer to the library; the callback prints the
 * result line when the answer comes. Commands whose answer has a value use a callback that adds a
 * description after the code, the others print the code alone. Each line carries its command's
 * name, by which the waiting parent matches it to what it sent.
 */
#include "tests/api_cpp_app/app_peer_groups.h"

#include <nerova/V2KEVGroupManager.h>
#include <nerova/V2KEVManager.h>

#include <cstdio>
#include <functional>
#include <utility>

#include "tests/api_cpp_app/app_wait.h"

namespace app_test {
namespace {

// One line in one write, so that it never mixes with another thread's.
void PrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string Result(const std::string& name, int code) { return "result " + name + " code=" + std::to_string(code); }

class AppPeerGroupsPrintingCallback : public V2KEVCallback {
 public:
  explicit AppPeerGroupsPrintingCallback(std::string name) : name_(std::move(name)) {}
  void OnSuccess() override { PrintLine(Result(name_, 0)); }
  void OnError(int code, const V2KEVString&) override { PrintLine(Result(name_, code)); }

 private:
  std::string name_;
};

// On success, also what |describe| makes of the value.
template <typename T>
class PrintingValueCallback : public V2KEVValueCallback<T> {
 public:
  PrintingValueCallback(std::string name, std::function<std::string(const T&)> describe)
      : name_(std::move(name)), describe_(std::move(describe)) {}
  // The value follows the code, so a parent that reads the number after "code=" is not disturbed
  // by it. A failure prints no value.
  void OnSuccess(const T& value) override { PrintLine(Result(name_, 0) + " " + describe_(value)); }
  void OnError(int code, const V2KEVString&) override { PrintLine(Result(name_, code)); }

 private:
  std::string name_;
  std::function<std::string(const T&)> describe_;
};

std::string DescribeGroups(const NQV2KEVGroupInfoVector& list) {
  std::string ids;
  // Groups g1 and g2 give "ids=g1,g2"; an empty list gives a bare "ids=".
  for (size_t i = 0; i < list.Size(); ++i) ids += (i == 0 ? "" : ",") + Text(list[i].groupID);
  return "ids=" + ids;
}

std::string DescribeOne(const NQV2KEVGroupInfoResultVector& list) {
  // One group was asked for, so one result is expected. Any other number is printed as a count,
  // which also keeps list[0] from being read in an empty list.
  if (list.Size() != 1) return "results=" + std::to_string(list.Size());
  const V2KEVGroupInfo& info = list[0].info;
  // This is the group's own result code, separate from the code of the whole call printed before
  // it.
  return "result=" + std::to_string(list[0].resultCode) + " name=" + Text(info.groupName) +
         " owner=" + Text(info.owner) + " role=" + std::to_string(info.role);
}

}  // namespace

// |words| must not be empty, as words[0] is read unchecked; Peer::Run returns early on a blank
// line. True means that the command was recognised, not that the call succeeded.
bool PeerGroups::Run(const std::vector<std::string>& words) {
  V2KEVManager* manager = V2KEVManager::GetInstance();
  const std::string& command = words[0];
  const std::string group = words.size() > 1 ? words[1] : std::string();
  if (command == "groups") {
    auto* callback = new PrintingValueCallback<NQV2KEVGroupInfoVector>("groups", DescribeGroups);
    // The vector holds the common base type, so callbacks for different value types can share it.
    callbacks_.emplace_back(callback);
    manager->GetGroupManager()->GetJoinedGroupList(callback);
  } else if (command == "group_info") {
    auto* callback = new PrintingValueCallback<NQV2KEVGroupInfoResultVector>("group_info", DescribeOne);
    callbacks_.emplace_back(callback);
    NQV2KEVStringVector ids;
    ids.PushBack(group.c_str());
    manager->GetGroupManager()->GetGroupsInfo(ids, callback);
  } else if (command == "dismiss") {
    auto* callback = new AppPeerGroupsPrintingCallback("dismiss");
    callbacks_.emplace_back(callback);
    manager->DismissGroup(group.c_str(), callback);
  } else if (command == "kick") {
    auto* callback = new PrintingValueCallback<NQV2KEVGroupMemberOperationResultVector>(
        "kick", [](const NQV2KEVGroupMemberOperationResultVector& list) {
          return "results=" + std::to_string(list.Size());
        });
    callbacks_.emplace_back(callback);
    NQV2KEVStringVector users;
    // Without a user word the list still has one entry, an empty ID.
    users.PushBack(words.size() > 2 ? words[2].c_str() : "");
    manager->GetGroupManager()->KickGroupMember(group.c_str(), users, "", callback);
  } else if (command == "join") {
    auto* callback = new AppPeerGroupsPrintingCallback("join");
    callbacks_.emplace_back(callback);
    manager->JoinGroup(group.c_str(), words.size() > 2 ? words[2].c_str() : "", callback);
  } else {
    // Nothing was created or called, so Peer::Run can offer the same words to the next helper.
    return false;
  }
  return true;
}

}  // namespace app_test
