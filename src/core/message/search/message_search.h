// MessageSearch: searches the logged-in user's messages, in the local
// message table (SearchLocalMessage) and on the server
// ("message_search.query_with_pb", SearchCloudMessage).
//
// Both check the parameter first (CheckSearchParam: at most 5 senders, 1 to
// 5 keywords after trimming, or 0 to 5 when senders or element types
// narrow the search, searchable element types only). The local search
// answers either per conversation (how many messages of each conversation
// match; the one message when there is one) or, for one conversation, a
// page of its matching messages, with a total count and the senders'
// profiles.
//
// The cloud search runs one task at a time. A request that arrives while
// one runs waits; at its next step the running task ends with 7009
// "interrupt by new search param", and of the waiting requests only the
// newest runs. A task converts the C2C peer and the senders to tiny IDs,
// asks the server (again with the answer's cookie until the answer says the
// search is complete), stores the messages found, merges the local search
// into the server's per-conversation results, and hands back a page cut at
// the search cursor with the cursor of the next page. Once a server answer
// succeeded (SystemConfig's cloud search flag), a network or server failure
// answers the local search instead. A search of all conversations keeps
// the server's results; the same search again (a further page) is answered
// from them without a request.
//
// Keywords are never logged, only their lengths. Logic thread only; every
// callback handed to the storage, the ID converter, the long connection and
// the profile provider is bound to a weak reference, so answers that arrive
// after the component is gone are dropped (and with them the callbacks of
// the requests still open). Owned by MessageCenter.
#ifndef NEROVA_CORE_MESSAGE_SEARCH_MESSAGE_SEARCH_H_
#define NEROVA_CORE_MESSAGE_SEARCH_MESSAGE_SEARCH_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/search/message_search_codec.h"
#include "core/message/search/search_task.h"
#include "core/model/search/message_search_param.h"
#include "core/model/search/message_search_result_item.h"
#include "platform/base/weak_ptr.h"

class MessageStorage;

class MessageSearch {
 public:
  using LocalSearchCallback = ModuleCallback<uint32_t, const std::vector<im::MessageSearchResultItem>&>;
  using SearchItems = std::vector<im::MessageSearchResultItem>;

  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr int32_t kNotFoundCode = 7011;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr int32_t kNetworkDisconnectedCode = 9508;
  static constexpr size_t kMaxSenders = 5;
  static constexpr size_t kMaxKeywords = 5;
  // A page size of 0 asks for every row.
  static constexpr uint32_t kUnlimitedPageSize = 0xEFFFFFFF;
  // Server answers that one task follows with a further request at most; a
  // server that never says "complete" cannot keep a task going for ever.
  static constexpr uint32_t kMaxRequestsPerTask = 64;

  MessageSearch();
  virtual ~MessageSearch();
  MessageSearch(const MessageSearch&) = delete;
  MessageSearch& operator=(const MessageSearch&) = delete;

  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void Init() {}
  // Ends the waiting cloud searches at once (7009 "interrupt by uninit")
  // and the running one at its next step, and forgets the results kept of
  // the last search of all conversations.
  void Uninit();

  // Answers once, on the logic thread: (6017, the check's text, 0, none)
  // for a refused parameter; (0, "OK", 0, none) when nothing matches; else
  // the total count (matching messages of the conversation, or matching
  // conversations) and the items of the page.
  void SearchLocalMessage(const im::MessageSearchParam& param, LocalSearchCallback callback);
  // Answers once, on the logic thread, unless the component is destroyed
  // first: (code, text, 0, "", none) on a failure, else (0, "OK", total
  // count, the cursor of the next page, the items).
  void SearchCloudMessage(const im::MessageSearchParam& param, CloudSearchCallback callback);

  // Checks |param| and normalises it in place: keywords trimmed (empty ones
  // dropped); for the cloud, page index 0 and, for one conversation, the
  // search count as page size; a page size of 0 becomes kUnlimitedPageSize.
  // On success |description| is a line for the log (keyword lengths, not
  // the keywords); on failure |error| is the refusal's text.
  static bool CheckSearchParam(im::MessageSearchParam* param, bool is_cloud, std::string* description,
                               std::string* error);

  // For tests.
  size_t waiting_task_count() const { return task_queue_.size(); }
  bool busy() const { return busy_; }

 private:
  using TaskPtr = std::shared_ptr<SearchTask>;
  using MessageIndex = std::map<std::string, std::shared_ptr<im::Message>>;

  // ---- Local search ----
  void SearchLocalMessageList(const im::MessageSearchParam& param, LocalSearchCallback callback);
  void OnSearchLocalMessageList(im::MessageSearchParam param, LocalSearchCallback callback, int code,
                                const std::string& message, SearchItems items);
  void GetTotalCountBySearchKey(const im::MessageSearchParam& param, SearchItems items,
                                LocalSearchCallback callback);
  void OnGetTotalCountBySearchKey(SearchItems items, LocalSearchCallback callback, int code,
                                  const std::string& message, uint64_t count);
  void SupplyMessageSenderUserInfo(uint32_t total, SearchItems items, LocalSearchCallback callback);
  void OnSupplyMessageSenderUserInfo(uint32_t total, SearchItems items, LocalSearchCallback callback, int32_t code,
                                     const std::string& message, const BriefUserInfoMap& infos);

  // ---- Cloud search tasks ----
  void ExecuteSearchTask();
  void SendUserIDConvertRequest(TaskPtr task);
  void HandleUserIDConvertResponse(TaskPtr task, const std::map<std::string, uint64_t>& tiny_ids);
  void SendSearchMessageRequest(TaskPtr task, uint64_t start_clock, const std::string& cookie);
  void HandleSearchMessageResponse(TaskPtr task, uint64_t start_clock, int32_t code, const std::string& message,
                                   im::basic::NQCopyOnWriteBuffer body);
  // False (and the task ended with 7009) when the task was ended by Uninit
  // or a newer request waits.
  bool GuardStep(const TaskPtr& task);
  void CompleteSearchTask(const TaskPtr& task, int32_t code, const std::string& message);

  // ---- Cloud results: storage, merge with the local search, paging ----
  void ConvertCloudMessageTinyIDToUserID(TaskPtr task);
  void OnConvertCloudMessageTinyIDToUserID(TaskPtr task, const std::vector<std::shared_ptr<im::Message>>& converted);
  void ProcessSearchResultFromServer(TaskPtr task);
  void OnProcessSearchResultFromServer(TaskPtr task, std::shared_ptr<MessageIndex> index, int code,
                                       const std::string& message, std::vector<std::shared_ptr<im::Message>> local);
  void MergeSearchResultFromLocal(TaskPtr task);
  void OnMergeSearchResultFromLocal(TaskPtr task, int32_t code, const std::string& message, uint32_t local_total,
                                    const SearchItems& local_items);
  void SupplySenderUserInfoToSearchResult(TaskPtr task);
  void OnSupplySenderUserInfoToSearchResult(TaskPtr task, int32_t code, const std::string& message,
                                            const BriefUserInfoMap& infos);

  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  MessageSearchCodec codec_;
  uint32_t current_task_number_ = 0;
  bool busy_ = false;
  std::deque<TaskPtr> task_queue_;
  im::MessageSearchParam last_global_param_;
  SearchResultMap cached_global_results_;
  base::WeakPtrFactory<MessageSearch> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SEARCH_MESSAGE_SEARCH_H_
