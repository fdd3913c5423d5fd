// GroupMessageSynchronizer: fetches the messages a group received while the
// client was away. The engine's synchronisation after login asks for each
// group whose local messages are behind (group, count, period, and the
// group's latest sequence then); the synchroniser fetches the newest
// messages up to that sequence through its GroupCloudMessage,
// reports the outcome to the data report and hands the messages to its
// delegate (the message center), which dispatches them as group-synchronised
// messages. Several groups may be fetched at once; there is no answer to
// the caller.
//
// A gap seen in the pushes is fetched by its sequences. Either kind of
// fetch runs its |answered| closure once its first try has answered (after
// the messages it brought were handed over, whether or not it failed), so
// that pushes of the group held meanwhile can follow them. When a fetch fails
// (a lost answer, a cut connection), what it did not bring is asked for
// again, and a failed synchronisation is run again, after a backoff
// (kFirstRetryDelay, doubling up to kMaxRetryDelay, at most kMaxRetries
// tries): nothing else brings those messages back, as the pushes' sequence
// mark has moved past them.
//
// Uninit drops the fetches in flight and the retries waiting, so one user's
// groups never reach the next user's session.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_
#define NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/message/sync/group_message_synchronizer_delegate.h"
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
  static constexpr base::TimeDelta kFirstRetryDelay = base::TimeDelta::FromSeconds(1);
  static constexpr base::TimeDelta kMaxRetryDelay = base::TimeDelta::FromSeconds(30);
  static constexpr uint32_t kMaxRetries = 8;

  GroupMessageSynchronizer();
  GroupMessageSynchronizer(const GroupMessageSynchronizer&) = delete;
  GroupMessageSynchronizer& operator=(const GroupMessageSynchronizer&) = delete;
  virtual ~GroupMessageSynchronizer();

  void SetDelegate(GroupMessageSynchronizerDelegate* delegate) { delegate_ = delegate; }
  void SetConversationProvider(ConversationProvider* provider);
  void Init() {}
  void Uninit();

  // Fetches up to |count| messages older than |latest_sequence| + 1 (0:
  // the newest on the server; also with a |time_period|, which fetches
  // within that many seconds before the server's time).
  void SynchronizeGroupMessage(const std::string& group_id, uint32_t count, uint32_t time_period,
                               uint64_t latest_sequence, base::OnceClosure answered = base::OnceClosure());
  // Fetches the messages of |sequences| (a gap seen in the pushes) and hands
  // them to the delegate like synchronised ones. Nothing to fetch: answered
  // at once.
  void FetchGroupSequences(const std::string& group_id, std::vector<uint64_t> sequences,
                           base::OnceClosure answered = base::OnceClosure());

 private:
  // |failures|: the tries of this run that failed before this one;
  // |answered|: run after this try (null for a retry).
  void Synchronize(const std::string& group_id, uint32_t count, uint32_t time_period, uint64_t latest_sequence,
                   uint32_t failures, base::OnceClosure answered);
  void FetchGap(const std::string& group_id, std::vector<uint64_t> sequences, uint32_t failures,
                base::OnceClosure answered);
  void OnSynchronizeGroupMessage(const std::string& group_id, uint32_t count, uint32_t time_period,
                                 uint64_t latest_sequence, uint32_t failures, base::OnceClosure answered,
                                 int32_t code, const std::string& text,
                                 const std::vector<std::shared_ptr<im::Message>>& messages,
                                 const std::set<uint32_t>& invisible, bool all_fetched);
  void OnFetchGroupSequences(const std::string& group_id, const std::vector<uint64_t>& sequences,
                             uint32_t failures, base::OnceClosure answered, int32_t code, const std::string& text,
                             const std::vector<std::shared_ptr<im::Message>>& messages,
                             const std::set<uint32_t>& invisible, bool all_fetched);

  GroupMessageSynchronizerDelegate* delegate_ = nullptr;
  std::unique_ptr<GroupCloudMessage> cloud_;
  base::WeakPtrFactory<GroupMessageSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_GROUP_MESSAGE_SYNCHRONIZER_H_
