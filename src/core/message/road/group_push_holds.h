// GroupPushHolds: pushed group messages that wait, one line per group, so
// that none reaches the app before older messages of its group that a fetch
// under way brings: the fetch of what the group received while the user was
// away, or of a gap the pushes showed.
//
// Until the login's synchronisation has planned its fetches (Open), every
// group's pushes wait: a push stored before the plan would also raise the
// group's stored sequence and hide the messages missed while away. Once
// open, a group's pushes wait while it has a fetch under way, and behind
// those already waiting. A fetch is under way until it has brought and
// stored what it asked for, or has been given up after its retries
// (FetchEnded); the lines hold what came in that time.
//
//   if (holds.MustWait(group_id)) holds.Hold(message); else dispatch...
//   holds.FetchStarted(group_id);  ...  holds.FetchEnded(group_id);
//   while (auto next = holds.TakeNext(group_id)) dispatch...
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_GROUP_PUSH_HOLDS_H_
#define NEROVA_CORE_MESSAGE_ROAD_GROUP_PUSH_HOLDS_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message.h"

class GroupPushHolds {
 public:
  GroupPushHolds();
  GroupPushHolds(const GroupPushHolds&) = delete;
  GroupPushHolds& operator=(const GroupPushHolds&) = delete;
  ~GroupPushHolds();

  // The login's fetches are planned: pushes wait for their group's fetches
  // alone from now on.
  void Open() { open_ = true; }
  bool open() const { return open_; }
  // Whether a push of |group_id| waits now.
  bool MustWait(const std::string& group_id) const;
  // |message| waits at the end of its group's line, or at its head (a push
  // taken that must wait again, for a gap it showed).
  void Hold(std::shared_ptr<im::Message> message);
  void HoldFirst(std::shared_ptr<im::Message> message);

  void FetchStarted(const std::string& group_id);
  void FetchEnded(const std::string& group_id);
  // Whether a fetch of |group_id| is under way.
  bool Fetching(const std::string& group_id) const;

  // The next push of |group_id| that may go now; null while the group
  // waits or has none left.
  std::shared_ptr<im::Message> TakeNext(const std::string& group_id);
  // The groups with pushes waiting.
  std::vector<std::string> Groups() const;
  // Every line goes, unreleased, and the holds close again (logout).
  void Clear();

 private:
  struct Line {
    uint32_t fetches = 0;
    std::deque<std::shared_ptr<im::Message>> pushes;
  };

  bool open_ = false;
  std::map<std::string, Line> lines_;
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_GROUP_PUSH_HOLDS_H_
