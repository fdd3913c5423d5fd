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
// A group's ranges are fetched as one, oldest first, kPageSequences
// sequences a page, one page at a time: the next page is asked for once the
// rows of the one before are written, so a long range costs bounded memory
// and work per turn, and a group's older messages reach the app before its
// newer ones. A range asked for while another of its group is under way
// joins it; when it reaches below the page under way, that page's answer
// (or retry) is dropped and the older sequences are asked for first, so
// that the login's fetch of the newest messages and a reconnection's fetch
// of all the missed ones are heard in order. A page already handed on is
// not taken back. A range also ends the fetches by count of its group whose
// messages it covers.
//
// A range is fetched to its end, however long: the messages missed while
// away all reach the app in the session, without a hole next to the newest.
// A stretch of kMaxEmptySequences sequences in a row that brings no message
// ends the fetch (a sequence damaged on the way, or past the group's last
// message, cannot start an endless fetch); what it did not reach stays the
// caller's to keep. A page that fails (a lost answer, a cut connection, a
// refusal, a row that could not be written) is asked for again after a
// backoff (the first retry delay, doubling up to kMaxRetryDelayFactor times
// it), at most the fetch's tries in a row (at most kMaxRetries); then the
// fetch is given up. The first retry delay is the configuration's
// (SystemConfig::GetGroupFetchRetryDelay, 1 s unless the app set another).
//
// Each fetch asked for ends exactly once, with |done| (true: every page it
// asked for fetched and stored; false: given up, stopped by an empty
// stretch, ended by EndGroupFetches, or, for a fetch by count, replaced by
// a range), and only then: pushes of the group held meanwhile may follow.
// Ranges joined into one end together. After its end nothing more of it is
// asked for or handed on.
//
// Uninit drops the fetches in flight and the retries waiting, without an
// answer, so one user's groups never reach the next user's session.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_

#include <cstdint>
#include <map>
#include <memory>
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
  // The sequences one page of a range asks for.
  static constexpr uint64_t kPageSequences = 100;
  // The sequences in a row without a message that end a range.
  static constexpr uint64_t kMaxEmptySequences = 10000;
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
  struct RangeFetch;

  void Synchronize(std::unique_ptr<Synchronization> sync);
  void OnSynchronizeGroupMessage(std::unique_ptr<Synchronization> sync, int32_t code, const std::string& text,
                                 const std::vector<std::shared_ptr<im::Message>>& messages,
                                 const std::set<uint32_t>& invisible, bool all_fetched);
  void OnSynchronizationStored(std::unique_ptr<Synchronization> sync, bool all_stored);
  void OnSynchronizationFailed(std::unique_ptr<Synchronization> sync, int32_t code, const std::string& text);
  // Ends the group's fetches by count whose messages lie in [first, last].
  void EndCountFetchesWithin(const std::string& group_id, uint64_t first, uint64_t last);

  // The group's range fetch when |token| is the one it waits for; null
  // otherwise (an answer or retry it no longer wants).
  RangeFetch* FindRange(const std::string& group_id, uint64_t token);
  // Asks for the page of the lowest sequences still to fetch.
  void FetchPage(RangeFetch* fetch);
  void RetryPage(const std::string& group_id, uint64_t token);
  void OnPage(const std::string& group_id, uint64_t token, int32_t code, const std::string& text,
              const std::vector<std::shared_ptr<im::Message>>& messages, const std::set<uint32_t>& invisible,
              bool all_fetched);
  void OnPageStored(const std::string& group_id, uint64_t token, bool all_stored);
  void OnPageFailed(RangeFetch* fetch, int32_t code, const std::string& text);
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
  // Tells the answers and retries of range pages apart.
  uint64_t next_token_ = 1;
  base::WeakPtrFactory<GroupMessageSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_
