// GroupMessageSynchronizer: fetches the messages a group received while the
// client was away, and the messages of a gap the pushes showed. The engine's
// synchronisation after login asks, through the message center, for each
// group whose local messages are behind; the center turns that into a range
// of sequences (FetchGroupRange), or, for a fetch by time period or from the
// newest, a single fetch (SynchronizeGroupMessage). The messages go through
// its GroupCloudMessage to its delegate (the message center), which
// dispatches them as group-synchronised messages and says once their rows
// are written; the outcome of a synchronisation goes to the data report.
// Several groups may be fetched at once.
//
// A group's ranges are fetched as one plan, oldest first. A page asks for
// up to the server's page of sequences (GroupCloudMessage::SequencesPageSize,
// at most kPageSequences) in one request, and several pages are asked for
// at once: the plan keeps the lowest sequences still to fetch
// in flight, at most kMaxPagesInFlight pages and kMaxSequencesInFlight
// sequences, so that a long range costs few round trips and bounded memory.
// The plans of all groups share kMaxPagesInFlightAllGroups pages, but each
// may always have one, so that no group waits for another's long fetch.
// The answers are handed on in the order of their sequences, whatever
// order they come in: the lowest pages answered, up to kMaxDeliverySequences
// sequences at a time, and the next ones only once their rows are written,
// so a group's older messages reach the app before its newer ones. A range
// asked for while another of its group is under way joins it; its lower
// sequences are asked for first, and when the window is full its highest
// pages give way (their answers are dropped) and are asked for again in
// their turn, so that the login's fetch of the newest messages and a reconnection's
// fetch of all the missed ones are heard in order. Pages already handed on
// are not taken back. Each sequence is asked for at most once in a plan: a
// joining range leaves out what the plan has settled (its |stored| hears of
// it at once). A range also ends the fetches by count of its group whose
// messages it covers.
//
// A page counts only the messages of the sequences it asked for, each once;
// others in its answer are dropped. A range is fetched to its end, however
// long: the messages missed while away all reach the app in the session,
// without a hole next to the newest. After a stretch of kMaxEmptySequences
// sequences in a row without a message (history the server no longer holds,
// messages it answers as invisible, a sequence damaged on the way or past
// the group's last message), the plan asks the server for the newest
// message at or below each of a few points (a binary search, at most 65
// requests, one at a time; no page is asked for meanwhile) to find the
// lowest message past the stretch, and settles the sequences before it
// without asking for them one by one; when there is none, the rest of the
// plan is settled so. A plan makes at most kMaxSearches such searches, so a
// server that answers wrongly cannot keep it going: past that, a long
// stretch ends the fetch and what it did not reach stays the caller's to
// keep.
//
// A page (or a search's request) that fails (a lost answer, a cut
// connection, a refusal, a row that could not be written) is asked for
// again after a backoff (the first retry delay, doubling up to
// kMaxRetryDelayFactor times it), at most the fetch's tries in a row (at
// most kMaxRetries); then the fetch is given up. The first retry delay is
// the configuration's (SystemConfig::GetGroupFetchRetryDelay, 1 s unless
// the app set another).
//
// Each fetch asked for ends exactly once, with |done| (true: every
// sequence it asked for fetched and stored, or known to hold no message;
// false: given up, stopped by an empty stretch, ended by EndGroupFetches,
// or, for a fetch by count, replaced by a range), and only then: pushes of
// the group held meanwhile may follow. Ranges joined into one end together.
// After its end nothing more of it is asked for or handed on.
//
// Uninit drops the fetches in flight and the retries waiting, without an
// answer, so one user's groups never reach the next user's session.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/message/sync/group_message_synchronizer_delegate.h"
#include "core/model/history/message_list_get_option.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/time.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;
class GroupCloudMessage;

class GroupMessageSynchronizer {
 public:
  static constexpr uint32_t kInvisibleQualityType = 12;
  static constexpr uint32_t kSyncFailedEventType = 14;
  // The longest wait between two tries, as a multiple of the first.
  static constexpr int64_t kMaxRetryDelayFactor = 30;
  static constexpr uint32_t kMaxRetries = 8;
  // The most sequences one page of a range asks for (the server's page
  // when it is smaller).
  static constexpr uint64_t kPageSequences = 100;
  // A plan's pages asked for and not yet handed on, at most, and their
  // sequences.
  static constexpr size_t kMaxPagesInFlight = 32;
  static constexpr uint64_t kMaxSequencesInFlight = 1000;
  // The pages of all plans together, at most; a plan may always have one.
  static constexpr size_t kMaxPagesInFlightAllGroups = 64;
  // The most sequences whose messages are handed on at once.
  static constexpr uint64_t kMaxDeliverySequences = 200;
  // The sequences in a row without a message that start a search for the
  // next one.
  static constexpr uint64_t kMaxEmptySequences = 10000;
  // The searches one plan may make.
  static constexpr uint32_t kMaxSearches = 8;
  // The most messages one fetch by count asks for.
  static constexpr uint32_t kMaxFetchCount = 10000;
  // The answer of a page whose messages were not all stored.
  static constexpr int32_t kNotStoredCode = 7010;

  // What a range is, for the log and the data report: the messages a
  // group received while the client was away, or a gap in its pushes.
  enum class RangeKind { kSynchronization, kGap };
  // After each page of a range whose messages are all stored: its range.
  using PageStored = base::RepeatingCallback<void(uint64_t first, uint64_t last)>;
  // Once per fetch: true when it brought and stored all it asked for,
  // false otherwise (see the file comment).
  using FetchDone = base::OnceCallback<void(bool complete)>;
  // One request of messages from the server, as GroupCloudMessage makes
  // it: its answer runs once, on the logic thread (unless Uninit comes
  // first).
  using CloudAnswer = base::OnceCallback<void(int32_t code, const std::string& text,
                                              const std::vector<std::shared_ptr<im::Message>>& messages,
                                              const std::set<uint32_t>& invisible, bool all_fetched)>;
  using CloudFetch = base::RepeatingCallback<void(const std::string& group_id,
                                                  const im::MessageListGetOption& option, CloudAnswer answer)>;

  // |fetch| null: the synchroniser's own GroupCloudMessage (tests hand in
  // another).
  explicit GroupMessageSynchronizer(CloudFetch fetch = CloudFetch());
  GroupMessageSynchronizer(const GroupMessageSynchronizer&) = delete;
  GroupMessageSynchronizer& operator=(const GroupMessageSynchronizer&) = delete;
  virtual ~GroupMessageSynchronizer();

  void SetDelegate(GroupMessageSynchronizerDelegate* delegate) { delegate_ = delegate; }
  void SetConversationProvider(ConversationProvider* provider);
  void Init() {}
  void Uninit();

  // One fetch of up to |count| (at most kMaxFetchCount) messages older than
  // |latest_sequence| + 1 (0: the newest on the server; also with a
  // |time_period|, which fetches within that many seconds before the
  // server's time), tried again as a whole when it fails.
  void SynchronizeGroupMessage(const std::string& group_id, uint32_t count, uint32_t time_period,
                               uint64_t latest_sequence, FetchDone done = FetchDone());
  // The messages of the sequences [first, last], in pages, joined with the
  // group's range under way if there is one. Each page is tried up to
  // |tries| times in a row (1 to kMaxRetries; joined ranges: the most any
  // of them may). |stored| may be null. An empty range (first above last)
  // is done at once.
  void FetchGroupRange(const std::string& group_id, uint64_t first, uint64_t last, RangeKind kind, uint32_t tries,
                       PageStored stored, FetchDone done);
  // Ends every fetch of the group under way now (the user left it): each
  // is done, false, at once; their answers and retries still to come are
  // dropped.
  void EndGroupFetches(const std::string& group_id);

  // The wait before the try after |failures| failed ones.
  static base::TimeDelta RetryDelay(uint32_t failures);

 private:
  struct Synchronization;
  struct Page;
  struct RangeFetch;

  void Synchronize(std::unique_ptr<Synchronization> sync);
  void OnSynchronizeGroupMessage(std::unique_ptr<Synchronization> sync, int32_t code, const std::string& text,
                                 const std::vector<std::shared_ptr<im::Message>>& messages,
                                 const std::set<uint32_t>& invisible, bool all_fetched);
  void OnSynchronizationStored(std::unique_ptr<Synchronization> sync, bool all_stored);
  void OnSynchronizationFailed(std::unique_ptr<Synchronization> sync, int32_t code, const std::string& text);
  // Ends the group's fetches by count whose messages lie in [first, last].
  void EndCountFetchesWithin(const std::string& group_id, uint64_t first, uint64_t last);

  // The group's range fetch, when it is the plan |plan| (0: any).
  RangeFetch* FindRange(const std::string& group_id, uint64_t plan = 0);
  // Moves the plan on as far as it can go now: hands on the answered
  // pages next in order, ends it when nothing is left, starts a search
  // after a long empty stretch, and asks for pages while the window has
  // room. Safe to call from an answer that comes during another call.
  void Advance(const std::string& group_id);
  // The pages next in order whose answers are in, taken for handing on
  // (their delivery token set); false when the lowest is not answered.
  bool TakeDelivery(RangeFetch* fetch, std::vector<std::shared_ptr<im::Message>>* messages);
  // The lowest sequence still to fetch that no page asks for.
  static std::optional<uint64_t> LowestUnasked(const RangeFetch& fetch);
  // A new page of the lowest sequences no page asks for, when the window
  // has room (made by dropping its highest pages for lower sequences);
  // its first sequence, or nullopt.
  size_t PagesOfAllPlans() const;
  std::optional<uint64_t> NextPage(RangeFetch* fetch);
  void AskPage(RangeFetch* fetch, uint64_t first);
  void RetryPage(const std::string& group_id, uint64_t first, uint64_t token);
  void OnPage(const std::string& group_id, uint64_t first, uint64_t token, int32_t code, const std::string& text,
              const std::vector<std::shared_ptr<im::Message>>& messages, const std::set<uint32_t>& invisible,
              bool all_fetched);
  // Answers false when the fetch was given up (and is gone).
  bool OnPageFailed(RangeFetch* fetch, uint64_t first, int32_t code, const std::string& text);
  void OnDelivered(const std::string& group_id, uint64_t token, bool all_stored);
  // Takes |ranges| out of what is left to fetch, as settled, and tells
  // the fetch's callers.
  void Settle(RangeFetch* fetch, const std::vector<std::pair<uint64_t, uint64_t>>& ranges);
  // The search for the lowest message past a long empty stretch.
  void StartSearch(RangeFetch* fetch);
  void Probe(RangeFetch* fetch, uint64_t at);
  void RetryProbe(const std::string& group_id, uint64_t token);
  void OnProbe(const std::string& group_id, uint64_t token, int32_t code, const std::string& text,
               const std::vector<std::shared_ptr<im::Message>>& messages, const std::set<uint32_t>& invisible,
               bool all_fetched);
  // The search found its message at |found| (nullopt: none up to the
  // plan's end): the sequences before it that no page asks for are settled.
  void EndSearch(RangeFetch* fetch, std::optional<uint64_t> found);
  void FinishRange(const std::string& group_id, bool complete);

  // A fetch under way gets an ID; its |done| waits here until it ends.
  // A fetch by count names the sequences its messages lie in ([0, 0]:
  // not known).
  uint64_t Start(const std::string& group_id, FetchDone done, uint64_t first = 0, uint64_t last = 0);
  bool Ended(uint64_t id) const { return running_.find(id) == running_.end(); }
  void End(uint64_t id, bool complete);

  // Hands |messages| to the delegate; |stored| hears whether their rows
  // were all written (at once, true, when there are none or no delegate).
  void Deliver(const std::string& group_id, const std::vector<std::shared_ptr<im::Message>>& messages,
               base::OnceCallback<void(bool all_stored)> stored);

  struct Running {
    std::string group_id;
    FetchDone done;
    // A fetch by count: the sequences its messages lie in.
    uint64_t first = 0;
    uint64_t last = 0;
  };

  GroupMessageSynchronizerDelegate* delegate_ = nullptr;
  std::unique_ptr<GroupCloudMessage> cloud_;
  CloudFetch fetch_;
  std::map<uint64_t, Running> running_;
  uint64_t next_id_ = 1;
  // The range fetch of each group that has one.
  std::map<std::string, std::unique_ptr<RangeFetch>> ranges_;
  // Tells the answers, retries and deliveries of range pages apart, and
  // one plan of a group from a later one.
  uint64_t next_token_ = 1;
  uint64_t next_plan_ = 1;
  base::WeakPtrFactory<GroupMessageSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_
