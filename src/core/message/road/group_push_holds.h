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
// At most kMaxHeld pushes wait, over all groups. A push beyond that is not
// held: the caller records it as not stored (Spill), and so every later
// push of its group until the line has gone (one held after it would go
// first); once the held ones have gone, the spilled ones are fetched
// (TakeSpilled).
//
//   if (holds.MustWait(group_id) && !holds.Hold(message)) record and Spill...
//   holds.FetchStarted(group_id);  ...  holds.FetchEnded(group_id);
//   while (auto next = holds.TakeNext(group_id)) dispatch...
//   if (auto spilled = holds.TakeSpilled(group_id)) fetch up to *spilled...
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_GROUP_PUSH_HOLDS_H_
#define NEROVA_CORE_MESSAGE_ROAD_GROUP_PUSH_HOLDS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/message/message.h"

class GroupPushHolds {
 public:
  static constexpr size_t kMaxHeld = 1000;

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
  // |message| waits at the end of its group's line; false, and it is not
  // held, when kMaxHeld pushes wait already or its group's line has
  // spilled.
  bool Hold(std::shared_ptr<im::Message> message);
  // |message| waits at the head of its line (a push taken that must wait
  // again, for a gap it showed): always.
  void HoldFirst(std::shared_ptr<im::Message> message);
  // A push of |group_id| with |sequence| that was not held: the group's
  // line takes no more pushes and keeps the highest such sequence.
  void Spill(const std::string& group_id, uint64_t sequence);

  void FetchStarted(const std::string& group_id);
  void FetchEnded(const std::string& group_id);
  // Whether a fetch of |group_id| is under way.
  bool Fetching(const std::string& group_id) const;

  // The next push of |group_id| that may go now; null while the group
  // waits or has none left.
  std::shared_ptr<im::Message> TakeNext(const std::string& group_id);
  // Once the group's held pushes have gone and no fetch of it is under
  // way: the highest sequence spilled from its line, which then ends;
  // nullopt when none was, or not yet.
  std::optional<uint64_t> TakeSpilled(const std::string& group_id);
  // The groups with pushes waiting or spilled.
  std::vector<std::string> Groups() const;
  // The user left the group: its line ends, fetches and all; answers the
  // pushes it held, in order.
  std::vector<std::shared_ptr<im::Message>> Drop(const std::string& group_id);
  size_t held() const { return held_; }
  // Every line goes, unreleased, and the holds close again (logout).
  void Clear();

 private:
  struct Line {
    uint32_t fetches = 0;
    std::deque<std::shared_ptr<im::Message>> pushes;
    // The highest sequence of a push not held; 0: none.
    uint64_t spilled = 0;
  };

  // Ends the line when nothing is left in it.
  void EraseIfEmpty(std::map<std::string, Line>::iterator line);

  bool open_ = false;
  std::map<std::string, Line> lines_;
  size_t held_ = 0;
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_GROUP_PUSH_HOLDS_H_
