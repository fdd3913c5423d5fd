// SensitiveWordFilter: the server's sensitive-word configuration and the
// check that texts a user sends go through. After login (Init) it fetches
// the word list page by page with "im_msg_audit_mgr.get_local_wordsv2",
// keeps the words and the scene mask, builds four filters (precise and
// fuzzy, each blocking and replacing) and keeps an enciphered, compressed
// copy of the list in a per-app cache file (SensitiveWordCacheFile), so
// that a list the server has not changed comes from the file instead.
//
// Senders ask IsSceneEnabled for their scene and, when it is on, FilterText:
// 7015 refuses the text, 0 lets it go with the replaceable words replaced.
//
// Fetch: the first page asks for the version in the cache file (0 without
// one); further pages follow the server's cursor (at most kMaxPages). When
// the server's version differs from the one asked for, the pages hold the
// whole list: the filters are built from it and it is saved. When it is the
// same, the cached list is opened with the key of this answer; a cached list
// that does not open or whose digest does not check is dropped and the whole
// list is fetched again (version 0), so moderation is never left off by a
// damaged file. 60022 from the server deletes the cache file.
//
// Threads: everything but the file work runs on the logic thread; loading,
// opening and saving the cache file run on "im_worker_thread" on copies, and
// their results are posted back bound to a weak pointer. Every Init and
// Clear raises a generation (an atomic shared with the worker tasks), and a
// step of an older generation is dropped.
//
// GetInstance() creates the process-wide filter on first use and never
// destroys it; the engine calls Init at login and Clear at logout and at
// uninitialisation. Tests may build their own with a connection, a worker
// and a cache folder of their own.
#ifndef NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_FILTER_H_
#define NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_FILTER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/services/words/sensitive_word_entry.h"
#include "core/services/words/sensitive_word_fuzzy_filter.h"
#include "core/services/words/sensitive_word_precise_filter.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"

class DataReport;
class LongConnection;

class SensitiveWordFilter {
 public:
  static constexpr char kCommand[] = "im_msg_audit_mgr.get_local_wordsv2";
  // FilterText's answer for a text that holds a blocking word.
  static constexpr int32_t kBlockedCode = 7015;
  // The server's answer when the app has no list any more: the cache file
  // is deleted.
  static constexpr int32_t kListGoneCode = 60022;
  // Pages of one fetch; a server that sends more is not followed.
  static constexpr uint32_t kMaxPages = 1000;
  // Usage count filed when a fetch completes.
  static constexpr uint32_t kApiId = 2302;
  static constexpr uint32_t kApiFamily = 23;

  // Scene bits of IsSceneEnabled.
  static constexpr uint32_t kSceneC2CText = 1;
  static constexpr uint32_t kSceneC2CCustom = 2;
  static constexpr uint32_t kSceneGroupText = 4;
  static constexpr uint32_t kSceneGroupCustom = 8;
  static constexpr uint32_t kSceneProfile = 16;
  static constexpr uint32_t kSceneAddFriend = 32;
  static constexpr uint32_t kSceneGroupInfo = 64;
  static constexpr uint32_t kSceneGroupMember = 128;

  static SensitiveWordFilter* GetInstance();

  // Null |connection|: the process-wide long connection; null |worker|:
  // "im_worker_thread"; null |report|: the process-wide data report.
  explicit SensitiveWordFilter(LongConnection* connection = nullptr,
                               base::scoped_refptr<base::SingleThreadTaskRunner> worker = nullptr,
                               DataReport* report = nullptr);
  SensitiveWordFilter(const SensitiveWordFilter&) = delete;
  SensitiveWordFilter& operator=(const SensitiveWordFilter&) = delete;
  ~SensitiveWordFilter();

  // Starts the fetch for the logged-in user: loads the cache file on the
  // worker, then asks the server. Must run on a thread with a task runner
  // (the logic thread), where the answers come back. The filters keep what
  // they hold until the new list is built.
  void Init();
  // Drops the words, the scene mask and the four filters, and every step
  // still under way. The cache file stays.
  void Clear();

  // True when every bit of |scene| is enabled (0 always is).
  bool IsSceneEnabled(uint32_t scene) const;
  // 7015 when |text| holds a blocking word (the text is left as it was);
  // otherwise replaces the replaceable words in |text| and returns 0. A
  // null text passes.
  int32_t FilterText(std::string* text) const;

  // The folder of the cache file; empty (the default) means the init
  // folder of SystemConfig.
  void SetCacheFolder(std::string folder) { cache_folder_ = std::move(folder); }
  std::string GetCacheFilePath() const;

  uint64_t scene_mask() const { return scene_mask_; }
  const std::vector<SensitiveWordEntry>& words() const { return words_; }
  // Replaces the words and builds the filters from them, as a completed
  // fetch does (for tests and tools).
  void SetWords(std::vector<SensitiveWordEntry> words, uint64_t scene_mask);

 private:
  using Generation = std::shared_ptr<std::atomic<uint32_t>>;

  void RequestPage(uint32_t generation, uint64_t version, uint64_t cursor, im::basic::NQCopyOnWriteBuffer encrypted,
                   uint32_t page);
  void HandleSensitiveWordFromServer(uint32_t generation, uint64_t version, im::basic::NQCopyOnWriteBuffer encrypted,
                                     uint32_t page, int32_t code, const std::string& message,
                                     im::basic::NQCopyOnWriteBuffer body);
  void ProcessSensitiveWordFromServer(uint32_t generation, uint64_t requested_version,
                                      im::basic::NQCopyOnWriteBuffer encrypted, uint64_t version,
                                      const std::string& key);
  void BuildFilters();
  void OnLoadLocalSensitiveWord(uint32_t generation, im::basic::NQCopyOnWriteBuffer encrypted, uint64_t version);
  void OnParseSensitiveWordFromLocal(uint32_t generation, bool ok, std::vector<SensitiveWordEntry> words);
  bool IsCurrent(uint32_t generation) const { return generation_->load() == generation; }
  LongConnection* connection() const;
  DataReport* report() const;

  // Worker thread.
  static void LoadLocalSensitiveWord(base::WeakPtr<SensitiveWordFilter> filter, Generation generation,
                                     uint32_t expected, std::string path,
                                     base::scoped_refptr<base::SingleThreadTaskRunner> reply);
  static void SaveServerSensitiveWord(Generation generation, uint32_t expected, std::string path,
                                      std::vector<SensitiveWordEntry> words, std::string key, uint64_t version);
  static void ParseSensitiveWordFromLocal(base::WeakPtr<SensitiveWordFilter> filter, Generation generation,
                                          uint32_t expected, im::basic::NQCopyOnWriteBuffer encrypted,
                                          std::string key,
                                          base::scoped_refptr<base::SingleThreadTaskRunner> reply);

  LongConnection* const connection_;
  DataReport* const report_;
  base::scoped_refptr<base::SingleThreadTaskRunner> worker_;
  std::string cache_folder_;

  // The only member the worker reads.
  const Generation generation_;
  uint64_t scene_mask_ = 0;
  std::vector<SensitiveWordEntry> words_;
  SensitiveWordPreciseFilter precise_block_;
  SensitiveWordPreciseFilter precise_replace_;
  SensitiveWordFuzzyFilter fuzzy_block_;
  SensitiveWordFuzzyFilter fuzzy_replace_;

  base::WeakPtrFactory<SensitiveWordFilter> weak_factory_{this};
};

#endif  // NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_FILTER_H_
