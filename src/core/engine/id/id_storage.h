// IDStorage: the ID converter's two lower levels: a memory cache of user ID
// / tiny ID pairs and the table "idcache" of the user's main database.
// Lookups try the cache first, then the table (selects of at most 500 IDs,
// one after the other); Save writes pairs to the table and the cache.
//
// The cache keeps one shared IDCacheEntry per pair in two ordered maps (by
// user ID and by tiny ID). It holds at most 1000 entries by tiny ID: the
// insertion that would make it 1001 shrinks it to the 500 most recently
// used (created, hit by a lookup, or inserted again).
//
// Logic thread only: the statements run on the database's "db_thread" and
// answer on the logic thread, bound to a weak reference of this object.
// Owned by the IDConvertor. Clear (at logout) empties the cache; answers of
// table reads started before it still answer their caller but no longer
// fill the cache.
#ifndef NEROVA_CORE_ENGINE_ID_ID_STORAGE_H_
#define NEROVA_CORE_ENGINE_ID_ID_STORAGE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/engine/id/id_cache_entry.h"
#include "core/foundation/value/value.h"
#include "platform/base/callback.h"
#include "platform/base/tick_clock.h"
#include "platform/base/weak_ptr.h"

class Database;

class IDStorage {
 public:
  static constexpr size_t kMaxCacheEntries = 1000;
  static constexpr size_t kEntriesKeptOnEviction = 500;
  static constexpr size_t kMaxIDsPerSelect = 500;

  // (converted IDs, IDs that neither the cache nor the table held).
  using UserIDDone =
      base::OnceCallback<void(std::map<uint64_t, std::string> result, std::set<uint64_t> missing)>;
  using TinyIDDone =
      base::OnceCallback<void(std::map<std::string, uint64_t> result, std::set<std::string> missing)>;

  // |database| null: Database::GetInstance(). |clock| null: the real
  // monotonic clock.
  explicit IDStorage(Database* database = nullptr, const base::TickClock* clock = nullptr);
  IDStorage(const IDStorage&) = delete;
  IDStorage& operator=(const IDStorage&) = delete;
  virtual ~IDStorage();

  // Cache, then table. |done| runs exactly once, on the logic thread: at
  // once when the cache held every ID, else after the table reads. A failed
  // read leaves its IDs missing.
  void GetUserIDByTinyID(std::set<uint64_t> ids, UserIDDone done);
  void GetTinyIDByUserID(std::set<std::string> ids, TinyIDDone done);
  // The cached user ID of |tiny_id| (its use noted, as a lookup above
  // notes it), or null: the table is not read.
  const std::string* CachedUserID(uint64_t tiny_id);
  // Writes the pairs to the table (insert or replace; the outcome is not
  // awaited) and to the cache. Nothing for an empty map.
  void Save(const std::map<uint64_t, std::string>& ids);
  // Empties the cache; the table stays.
  void Clear();

  // Replaces the database (null: Database::GetInstance()); for tests.
  void SetDatabase(Database* database) { database_ = database; }

  // For tests and logs.
  size_t cache_size() const { return by_tiny_id_.size(); }
  bool IsCachedTinyID(uint64_t tiny_id) const { return by_tiny_id_.count(tiny_id) != 0; }
  bool IsCachedUserID(const std::string& user_id) const { return by_user_id_.count(user_id) != 0; }

 private:
  struct UserIDQuery;
  struct TinyIDQuery;

  Database* database() const;
  base::TimeTicks Now() const;

  void QueryUserIDFromDatabase(std::shared_ptr<UserIDQuery> query);
  void OnGetUserIDFromDatabase(std::shared_ptr<UserIDQuery> query, int code, const std::string& message,
                               base::Value rows);
  void QueryTinyIDFromDatabase(std::shared_ptr<TinyIDQuery> query);
  void OnGetTinyIDFromDatabase(std::shared_ptr<TinyIDQuery> query, int code, const std::string& message,
                               base::Value rows);
  void SaveToDatabase(const std::map<uint64_t, std::string>& ids);
  void AddToCache(const std::map<uint64_t, std::string>& ids);
  // Keeps the kEntriesKeptOnEviction most recently used entries.
  void Evict();

  Database* database_;
  const base::TickClock* const clock_;
  std::map<std::string, std::shared_ptr<IDCacheEntry>> by_user_id_;
  std::map<uint64_t, std::shared_ptr<IDCacheEntry>> by_tiny_id_;
  // Bumped by Clear: table answers of an older generation do not fill the
  // cache.
  uint64_t generation_ = 0;
  base::WeakPtrFactory<IDStorage> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_ID_ID_STORAGE_H_
