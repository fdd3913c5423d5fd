// FriendInfoStorage: the table "userinfo" of the logged-in user's main
// database: one row per known user, the profile columns and the friend
// columns (relation type 0 for a user who is no friend). The only reader and
// writer of that table; shared by the relationship module and its logic
// objects.
//
// Reads by user ID go out 50 IDs per statement, the next batch from the
// answer of the previous one, and answer once: 0 "OK" with the records in
// batch order, or 7011 "not found". Writes have no answer; a failure is
// logged. Every value, the search keywords included, is bound.
//
// A change that rewrites whole rows from what it read goes through
// EditFriendInfo: those edits run one after the other, each reading the
// rows only after the previous one's write went out, so two changes made
// together never write back a row that misses the other's change. Reads
// and writes keep the order in which they were asked for: one asked while
// an edit is under way goes out after that edit's write.
//
// Logic thread: the statements run on "db_thread" and answer here. Owned
// (shared) by RelationshipManager for the engine's life; answers are bound
// to a weak pointer, so a storage destroyed first drops them.
#ifndef NEROVA_CORE_RELATIONSHIP_STORE_FRIEND_INFO_STORAGE_H_
#define NEROVA_CORE_RELATIONSHIP_STORE_FRIEND_INFO_STORAGE_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/value/value.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class Database;

class FriendInfoStorage {
 public:
  using FriendInfoListCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<im::FriendInfo>& infos)>;
  // Given the stored rows of the users asked (none for a user without a
  // row, none at all after a failed read), the whole records to write.
  using EditCallback = base::OnceCallback<std::vector<im::FriendInfo>(const std::vector<im::FriendInfo>& rows)>;

  static constexpr size_t kIDsPerQuery = 50;
  static constexpr int32_t kNotFoundCode = 7011;
  static constexpr int32_t kInvalidParamsCode = 6017;
  // Search field bits.
  static constexpr uint32_t kSearchUserID = 1;
  static constexpr uint32_t kSearchNickName = 2;
  static constexpr uint32_t kSearchRemark = 4;

  // Null |database|: the process-wide one.
  explicit FriendInfoStorage(Database* database = nullptr);
  FriendInfoStorage(const FriendInfoStorage&) = delete;
  FriendInfoStorage& operator=(const FriendInfoStorage&) = delete;
  ~FriendInfoStorage();

  // The rows of |user_ids| (6017 "invalid params" for none).
  void GetFriendInfoList(const std::vector<std::string>& user_ids, FriendInfoListCallback callback);
  // The rows of every friend (relation type other than 0).
  void GetAllFriendInfoList(FriendInfoListCallback callback);
  // Rows whose chosen columns (|fields|: 1 user ID, 2 nickname, 4 remark)
  // contain one of |keywords| literally (ASCII case ignored), newest
  // last_update_time first. 6017 "empty keyword_list" for none.
  void SearchFriends(const std::vector<std::string>& keywords, uint32_t fields, FriendInfoListCallback callback);

  // Whole rows, replacing each user's row.
  void InsertFriendInfo(const std::vector<im::FriendInfo>& infos);
  // Reads the rows of |user_ids|, hands them to |edit| and writes what it
  // returns (InsertFriendInfo), behind the edits already under way.
  void EditFriendInfo(const std::vector<std::string>& user_ids, EditCallback edit);
  // The same with the rows of every friend.
  void EditAllFriendInfo(EditCallback edit);
  // The same with the friend columns at their defaults.
  void InsertUserInfoList(const std::vector<im::UserInfo>& infos);
  // Resets the friend columns of |user_ids|; the profile columns stay. An
  // edit (EditFriendInfo): the rows change once the edits before it are
  // written.
  void DeleteFriendList(const std::vector<std::string>& user_ids);
  // The columns that each user's items name, in the user's existing row.
  void UpdateUserInfoList(const std::map<std::string, std::vector<im::UserInfoItem>>& changes);
  void UpdateUserInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items);
  void UpdateUserInfo(uint64_t tiny_id, const std::vector<im::UserInfoItem>& items);

  void OnLogin() {}
  void OnLogout() {}

 private:
  // An edit, or (|write| set) a plain read or write waiting behind the
  // edits.
  struct PendingEdit {
    bool all = false;
    std::vector<std::string> user_ids;
    EditCallback edit;
    base::OnceClosure write;
  };
  struct ReadRequest {
    std::vector<std::string> user_ids;
    bool by_ids = false;
    std::vector<im::FriendInfo> records;
    FriendInfoListCallback callback;
  };

  Database* database() const;
  void StartRead(std::unique_ptr<ReadRequest> request);
  void ReadNextBatch(uint32_t number);
  void OnReadBatch(uint32_t number, int code, const std::string& message, base::Value rows);
  void OnSearch(FriendInfoListCallback callback, int code, const std::string& message, base::Value rows);
  // Runs |step| (which posts statements) now, or after the edits and
  // writes queued or under way: reads and writes keep the order they were
  // asked for.
  void InOrder(base::OnceClosure step);
  void ReadByIDs(const std::vector<std::string>& user_ids, FriendInfoListCallback callback);
  void ReadAll(FriendInfoListCallback callback);
  void Search(const std::vector<std::string>& keywords, uint32_t fields, FriendInfoListCallback callback);
  void PostInsert(const std::vector<im::FriendInfo>& infos);
  void PostUpdates(const std::map<std::string, std::vector<im::UserInfoItem>>& changes);
  void PostUpdateByTinyID(uint64_t tiny_id, const std::vector<im::UserInfoItem>& items);
  void StartNextEdit();
  void OnEditRead(EditCallback edit, int32_t code, const std::string& message,
                  const std::vector<im::FriendInfo>& rows);

  Database* const database_;
  uint32_t request_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<ReadRequest>> pending_reads_;
  std::deque<PendingEdit> edits_;
  bool editing_ = false;
  base::WeakPtrFactory<FriendInfoStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_STORE_FRIEND_INFO_STORAGE_H_
