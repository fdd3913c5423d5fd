/*
 * Keeps the word filters in step with the server's list and applies them to texts. Init has the
 * worker thread read the cache file, then requests the list page by page with the cached version.
 * After the last page, either the received words are used and saved, or, when the version is
 * unchanged, the cached buffer is opened with the key from the answer. File and cipher work runs
 * on the worker, while words, scene mask and filters are changed back on the calling thread. Init
 * and Clear raise a generation number, and steps carrying an older one drop out.
 */
#include "core/services/words/sensitive_word_filter.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/thread/worker_thread.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/services/report/data_report.h"
#include "core/services/words/sensitive_word_cache_file.h"
#include "core/services/words/sensitive_word_codec.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"

using im::basic::NQCopyOnWriteBuffer;

SensitiveWordFilter* SensitiveWordFilter::GetInstance() {
  static SensitiveWordFilter* const instance = new SensitiveWordFilter();  // never destroyed
  return instance;
}

// The generation counter sits behind a shared pointer because worker steps read it and may still
// run after the filter is gone. A null worker falls back to the shared worker thread.
SensitiveWordFilter::SensitiveWordFilter(LongConnection* connection,
                                         base::scoped_refptr<base::SingleThreadTaskRunner> worker,
                                         DataReport* report)
    : connection_(connection),
      report_(report),
      worker_(worker ? std::move(worker) : GetWorkerThread()->task_runner()),
      generation_(std::make_shared<std::atomic<uint32_t>>(0)) {}

SensitiveWordFilter::~SensitiveWordFilter() {
  // Worker steps still queued find the generation moved on.
  ++*generation_;
}

// The default instance is looked up at each use and not in the constructor, so creating the filter
// does not touch the connection.
LongConnection* SensitiveWordFilter::connection() const {
  return connection_ != nullptr ? connection_ : LongConnection::GetInstance();
}

DataReport* SensitiveWordFilter::report() const {
  return report_ != nullptr ? report_ : DataReport::GetInstance();
}

// Evaluated before a task is posted and passed along as a string, so that worker steps need no
// access to the filter. A non-empty cache_folder_ takes the place of the SDK's init path.
std::string SensitiveWordFilter::GetCacheFilePath() const {
  const SystemConfig* config = SystemConfig::GetInstance();
  const std::string& folder = cache_folder_.empty() ? config->GetSDKInitPath() : cache_folder_;
  return SensitiveWordCacheFile::PathFor(folder, config->GetSDKAppID());
}

void SensitiveWordFilter::Init() {
  // Makes the steps of an earlier fetch outdated. The filters are not touched here, so texts are
  // still checked against the previous list until the new one is ready.
  const uint32_t generation = ++*generation_;
  // The pages of this fetch start a new list.
  words_.clear();
  // The current thread's task runner goes along as the reply target, so Init has to be called on a
  // thread that has one.
  worker_->PostTask(FROM_HERE, base::BindOnce(&SensitiveWordFilter::LoadLocalSensitiveWord,
                                              weak_factory_.GetWeakPtr(), generation_, generation,
                                              GetCacheFilePath(), base::ThreadTaskRunnerHandle::Get()));
}

// Drops the list held in memory and cancels a running fetch; the cache file stays on disk.
void SensitiveWordFilter::Clear() {
  ++*generation_;
  scene_mask_ = 0;
  words_.clear();
  precise_block_.Clear();
  precise_replace_.Clear();
  fuzzy_block_.Clear();
  fuzzy_replace_.Clear();
}

bool SensitiveWordFilter::IsSceneEnabled(uint32_t scene) const {
  // All requested bits have to be set: with a mask of 5, scene 4 is enabled, but scene 6 is not,
  // as only bit 4 of it matches. A scene of 0 asks for no bit and gives true.
  return (static_cast<uint32_t>(scene_mask_) & scene) == scene;
}

// Both blocking filters run before any replacement, so a refused text is left unchanged. The fuzzy
// replacement works on the output of the precise one and therefore also sees text that was just
// inserted. The scene mask is not consulted here; that is left to the caller through
// IsSceneEnabled.
int32_t SensitiveWordFilter::FilterText(std::string* text) const {
  if (text == nullptr) return 0;
  if (precise_block_.CheckSensitiveWord(*text)) return kBlockedCode;
  if (fuzzy_block_.CheckSensitiveWord(*text)) return kBlockedCode;
  std::string replaced = precise_replace_.ReplaceSensitiveWord(*text);
  *text = fuzzy_replace_.ReplaceSensitiveWord(replaced);
  return 0;
}

void SensitiveWordFilter::SetWords(std::vector<SensitiveWordEntry> words, uint64_t scene_mask) {
  words_ = std::move(words);
  scene_mask_ = scene_mask;
  BuildFilters();
}

// Runs on the worker without touching the filter: the weak pointer is only handed on, to be
// resolved on the reply thread.
void SensitiveWordFilter::LoadLocalSensitiveWord(base::WeakPtr<SensitiveWordFilter> filter, Generation generation,
                                                 uint32_t expected, std::string path,
                                                 base::scoped_refptr<base::SingleThreadTaskRunner> reply) {
  if (generation->load() != expected) return;
  NQCopyOnWriteBuffer encrypted;
  uint64_t version = 0;
  // The result can be ignored, since a failed load leaves version 0 and an empty buffer, and the
  // fetch then asks for the whole list.
  SensitiveWordCacheFile::Load(path, &encrypted, &version);
  reply->PostTask(FROM_HERE, base::BindOnce(&SensitiveWordFilter::OnLoadLocalSensitiveWord, std::move(filter),
                                            expected, std::move(encrypted), version));
}

void SensitiveWordFilter::OnLoadLocalSensitiveWord(uint32_t generation, NQCopyOnWriteBuffer encrypted,
                                                   uint64_t version) {
  if (!IsCurrent(generation)) return;
  RequestPage(generation, version, 0, std::move(encrypted), 1);
}

// The encrypted buffer travels with the callback from page to page, because the key that opens it
// is known only from the answer. Version and generation stay the same for the whole fetch; only
// cursor and page number move on.
void SensitiveWordFilter::RequestPage(uint32_t generation, uint64_t version, uint64_t cursor,
                                      NQCopyOnWriteBuffer encrypted, uint32_t page) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kCommand);
  std::unique_ptr<NQCopyOnWriteBuffer> body =
      SensitiveWordCodec().EncodeSensitiveWordRequest(version, SystemConfig::GetInstance()->GetDeviceID(), cursor);
  if (body != nullptr) packet->SetBody(std::move(*body));
  connection()->Send(std::move(packet),
                     base::BindOnce(&SensitiveWordFilter::HandleSensitiveWordFromServer, weak_factory_.GetWeakPtr(),
                                    generation, version, std::move(encrypted), page));
}

void SensitiveWordFilter::HandleSensitiveWordFromServer(uint32_t generation, uint64_t version,
                                                        NQCopyOnWriteBuffer encrypted, uint32_t page, int32_t code,
                                                        const std::string& message, NQCopyOnWriteBuffer body) {
  if (!IsCurrent(generation)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  std::string key;
  bool last_page = false;
  uint64_t next_cursor = 0;
  uint64_t answer_version = 0;
  // Appends straight to words_ and scene_mask_, so the pages of one fetch add up there. The key
  // and version are locals, so those of the last page are the ones that count.
  base::Value result = SensitiveWordCodec().DecodeSensitiveWordResponse(body, &key, &last_page, &next_cursor,
                                                                         &answer_version, &words_, &scene_mask_);
  const int32_t error_code = result.FindIntKey("error_code").value_or(SensitiveWordCodec::kDecodeFailedCode);
  if (error_code != 0) {
    const std::string* error_message = result.FindStringKey("error_message");
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", error_code,
               error_message != nullptr ? error_message->c_str() : "");
    // The server no longer has a list, so the cached one goes as well; deletion is blocking file
    // work and is left to the worker.
    if (error_code == kListGoneCode) {
      worker_->PostTask(FROM_HERE, base::BindOnce(&SensitiveWordCacheFile::Delete, GetCacheFilePath()));
    }
    return;
  }
  if (!last_page) {
    // Pages count from 1, so with a limit of 3 a third page that is not the last ends the fetch.
    // This bounds the requests when no answer is ever marked as last.
    if (page >= kMaxPages) {
      NEROVA_LOG(kLogError, "too many sensitive word pages|pages:%u", page);
      return;
    }
    RequestPage(generation, version, next_cursor, std::move(encrypted), page + 1);
    return;
  }
  report()->ReportAPICall(kApiId, kApiFamily);
  ProcessSensitiveWordFromServer(generation, version, std::move(encrypted), answer_version, key);
}

// Decides which list counts. A request for version 7 answered with 9 uses the received words and
// saves them as version 9; answered with 7, it opens the cached buffer instead.
void SensitiveWordFilter::ProcessSensitiveWordFromServer(uint32_t generation, uint64_t requested_version,
                                                         NQCopyOnWriteBuffer encrypted, uint64_t version,
                                                         const std::string& key) {
  // Without a cached list the request asked for version 0, so the pages
  // carry the whole list even when the server's version is 0 too.
  if (version != requested_version || encrypted.empty()) {
    BuildFilters();
    // The task gets its own copy of words_, so later changes on this thread do not reach the
    // worker.
    worker_->PostTask(FROM_HERE, base::BindOnce(&SensitiveWordFilter::SaveServerSensitiveWord, generation_,
                                                generation, GetCacheFilePath(), words_, key, version));
    return;
  }
  worker_->PostTask(FROM_HERE,
                    base::BindOnce(&SensitiveWordFilter::ParseSensitiveWordFromLocal, weak_factory_.GetWeakPtr(),
                                   generation_, generation, std::move(encrypted), key,
                                   base::ThreadTaskRunnerHandle::Get()));
}

void SensitiveWordFilter::SaveServerSensitiveWord(Generation generation, uint32_t expected, std::string path,
                                                  std::vector<SensitiveWordEntry> words, std::string key,
                                                  uint64_t version) {
  if (generation->load() != expected) return;
  // When sealing fails or the list is empty, Store receives an empty buffer and deletes the file,
  // so no older version stays behind.
  SensitiveWordCacheFile::Store(path, SensitiveWordCacheFile::Seal(words, key, version));
}

void SensitiveWordFilter::ParseSensitiveWordFromLocal(base::WeakPtr<SensitiveWordFilter> filter,
                                                      Generation generation, uint32_t expected,
                                                      NQCopyOnWriteBuffer encrypted, std::string key,
                                                      base::scoped_refptr<base::SingleThreadTaskRunner> reply) {
  if (generation->load() != expected) return;
  std::vector<SensitiveWordEntry> words;
  const bool ok = SensitiveWordCacheFile::Open(encrypted, key, &words);
  // Posted on failure too, because the fallback request has to start from the filter's own thread.
  reply->PostTask(FROM_HERE, base::BindOnce(&SensitiveWordFilter::OnParseSensitiveWordFromLocal, std::move(filter),
                                            expected, ok, std::move(words)));
}

void SensitiveWordFilter::OnParseSensitiveWordFromLocal(uint32_t generation, bool ok,
                                                        std::vector<SensitiveWordEntry> words) {
  if (!IsCurrent(generation)) return;
  if (ok) {
    // Replaces whatever the pages delivered; the scene mask keeps the bits from the answer.
    words_ = std::move(words);
    BuildFilters();
    return;
  }
  // The cached list cannot be trusted: fetch the whole list instead.
  scene_mask_ = 0;
  words_.clear();
  // Asks under the same generation, so Init or Clear can still cancel it. With an empty buffer the
  // answer takes the branch for received words, so this fallback cannot repeat itself within a
  // fetch.
  RequestPage(generation, 0, 0, NQCopyOnWriteBuffer(), 1);
}

// Sorts the words by match type and action into four groups, one for each filter: match type 2
// with action 1 goes to fuzzy_block. An action other than kBlock counts as a replacement, and a
// word with an unknown match type is left out, though the logged count still includes it.
void SensitiveWordFilter::BuildFilters() {
  std::vector<SensitiveWordEntry> precise_block;
  std::vector<SensitiveWordEntry> precise_replace;
  std::vector<SensitiveWordEntry> fuzzy_block;
  std::vector<SensitiveWordEntry> fuzzy_replace;
  for (const SensitiveWordEntry& word : words_) {
    const bool block = word.action == SensitiveWordEntry::kBlock;
    if (word.match_type == SensitiveWordEntry::kPrecise) {
      (block ? precise_block : precise_replace).push_back(word);
    } else if (word.match_type == SensitiveWordEntry::kFuzzy) {
      (block ? fuzzy_block : fuzzy_replace).push_back(word);
    }
  }
  if (!precise_block.empty()) precise_block_.SetWords(precise_block);
  if (!precise_replace.empty()) precise_replace_.SetWords(precise_replace);
  if (!fuzzy_block.empty()) fuzzy_block_.AddWords(fuzzy_block);
  if (!fuzzy_replace.empty()) fuzzy_replace_.AddWords(fuzzy_replace);
  NEROVA_LOG(kLogInfo, "sensitive word filters built|words:%zu|scene_mask:%llu", words_.size(),
             static_cast<unsigned long long>(scene_mask_));
}
