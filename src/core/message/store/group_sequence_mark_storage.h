// GroupSequenceMarkStorage: the table "group_sequence_mark" of the user's
// message database. A row names a group of which the client knows messages
// it has not stored, and the sequence up to which every message of the
// group is stored ("stored_through"); a group without a row has no such
// messages known. The rows live beside the message rows, so a mark raised
// once rows were written reaches the disk with or after them, and one
// lowered before rows above it are written reaches it first.
//
// Every statement binds its values and runs on "db_thread" through the
// Database service, in the order of the calls; the answer of Load comes
// back on the logic thread, bound to a weak reference of this object (an
// answer that arrives after it is gone is dropped). Writes are fire and
// forget: a failure is logged. With storage disabled by the app
// (UserConfig::IsStorageDisabled) writes do nothing and Load answers an
// empty map at once.
//
// Owned by the message center's GroupUnstoredRanges; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_STORE_GROUP_SEQUENCE_MARK_STORAGE_H_
#define NEROVA_CORE_MESSAGE_STORE_GROUP_SEQUENCE_MARK_STORAGE_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/foundation/value/value.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class Database;

class GroupSequenceMarkStorage {
 public:
  // Group ID to its stored-through sequence.
  using Marks = std::map<std::string, uint64_t>;
  using LoadCallback = base::OnceCallback<void(int code, const std::string& message, Marks marks)>;

  // |database| null: Database::GetInstance().
  explicit GroupSequenceMarkStorage(Database* database = nullptr);
  GroupSequenceMarkStorage(const GroupSequenceMarkStorage&) = delete;
  GroupSequenceMarkStorage& operator=(const GroupSequenceMarkStorage&) = delete;
  ~GroupSequenceMarkStorage();

  // Every row; on an error the database's code and no marks.
  void Load(LoadCallback callback);
  // Sets the group's row (made when it has none).
  void Save(const std::string& group_id, uint64_t stored_through);
  void Remove(const std::string& group_id);

 private:
  Database* database() const;
  void OnLoaded(LoadCallback callback, int code, const std::string& message, base::Value rows);

  Database* const database_;
  base::WeakPtrFactory<GroupSequenceMarkStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_STORE_GROUP_SEQUENCE_MARK_STORAGE_H_
