// The conversions of the module utilities: messages and conversation items
// between tiny IDs and user IDs, and the local state of a message fetched
// again.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/message_id_fields.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "platform/base/bind.h"

namespace {

using TinyToUser = std::map<uint64_t, std::string>;
using UserToTiny = std::map<std::string, uint64_t>;
using PairKind = MessageIDFieldVisitor::PairKind;
using ListKind = MessageIDFieldVisitor::ListKind;

// Searches linearly and keeps the order and the first occurrence. A list can be visited twice in
// one conversion, before and after the converter answers, so a plain push_back would repeat the
// entries of the first pass.
template <typename T>
void AppendUnique(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Writes user IDs from tiny IDs; the tiny IDs the map lacks (and that could
// be valid) are collected into |missing|. A user ID the message already
// carries (the server names many senders by both IDs) stays while its valid
// tiny ID is not converted: a failed or late conversion never blanks a
// known user. Beside an invalid tiny ID the user ID is emptied.
class UserIDWriter : public MessageIDFieldVisitor {
 public:
  // |ids| is held by reference and must outlive the writer. |missing| may be null, as in the last
  // pass, when nothing more is to be asked.
  UserIDWriter(const TinyToUser& ids, std::set<uint64_t>* missing) : ids_(ids), missing_(missing) {}

  void Pair(uint64_t& tiny_id, std::string& user_id, PairKind kind) override {
    // A revoker is filled only when it has a valid tiny ID and no user ID yet. Otherwise it is
    // left alone, so its user ID is not emptied beside an invalid tiny ID, and returning before
    // Find keeps it out of |missing|.
    if (kind == PairKind::kRevoker && (!IsValidTinyID(tiny_id) || !user_id.empty())) return;
    const std::string* found = Find(tiny_id);
    if (found != nullptr) {
      user_id = *found;
    } else if (!IsValidTinyID(tiny_id)) {
      user_id.clear();
    }
  }

  void List(std::vector<uint64_t>& tiny_ids, std::vector<std::string>& user_ids, ListKind kind) override {
    // In a kMove list a converted tiny ID is erased and an unconverted one stays for the next
    // pass. With {10001, 10002} and only 10001 known, the first pass appends one user ID and
    // leaves {10002}, so the second pass has only 10002 left to do.
    for (auto it = tiny_ids.begin(); it != tiny_ids.end();) {
      const std::string* found = Find(*it);
      // An empty user ID in the map counts as not converted here, so no empty entry gets into the
      // list.
      if (found == nullptr || found->empty()) {
        ++it;
        continue;
      }
      AppendUnique(user_ids, *found);
      // erase returns the next element, so the iterator must not advance as well.
      it = kind == ListKind::kMove ? tiny_ids.erase(it) : it + 1;
    }
  }

  void Set(std::set<uint64_t>& tiny_ids, std::set<std::string>& user_ids) override {
    // The tiny IDs stay in the set; a second pass meets them again, and the insert ignores a user
    // ID already there.
    for (uint64_t tiny_id : tiny_ids) {
      const std::string* found = Find(tiny_id);
      if (found != nullptr && !found->empty()) user_ids.insert(*found);
    }
  }

 private:
  const std::string* Find(uint64_t tiny_id) {
    auto it = ids_.find(tiny_id);
    // The map is asked before the range test, so a pair sent with the messages is used whatever
    // its tiny ID. Of the tiny IDs the map lacks, only those above 9999 are collected for the
    // converter.
    if (it != ids_.end()) return &it->second;
    if (missing_ != nullptr && IsValidTinyID(tiny_id)) missing_->insert(tiny_id);
    return nullptr;
  }

  const TinyToUser& ids_;
  std::set<uint64_t>* missing_;
};

// Collects the user IDs whose tiny IDs the other direction fills.
class UserIDCollector : public MessageIDFieldVisitor {
 public:
  explicit UserIDCollector(std::set<std::string>* ids) : ids_(ids) {}

  void Pair(uint64_t&, std::string& user_id, PairKind kind) override {
    // Must take the same kinds as TinyIDWriter::Pair: a kind written there but not collected here
    // would be set to 0.
    if (kind == PairKind::kPlain) Add(user_id);
  }
  void List(std::vector<uint64_t>&, std::vector<std::string>& user_ids, ListKind) override {
    for (const std::string& user_id : user_ids) Add(user_id);
  }
  void Set(std::set<uint64_t>&, std::set<std::string>& user_ids) override {
    for (const std::string& user_id : user_ids) Add(user_id);
  }

 private:
  void Add(const std::string& user_id) {
    if (!user_id.empty()) ids_->insert(user_id);
  }

  std::set<std::string>* ids_;
};

// Writes tiny IDs from user IDs (0 for a user ID the map lacks).
class TinyIDWriter : public MessageIDFieldVisitor {
 public:
  explicit TinyIDWriter(const UserToTiny& ids) : ids_(ids) {}

  void Pair(uint64_t& tiny_id, std::string& user_id, PairKind kind) override {
    // Overwrites the tiny ID even when the user ID was not converted, so an earlier value becomes
    // 0.
    if (kind == PairKind::kPlain) tiny_id = Find(user_id);
  }
  void List(std::vector<uint64_t>& tiny_ids, std::vector<std::string>& user_ids, ListKind kind) override {
    for (const std::string& user_id : user_ids) {
      const uint64_t tiny_id = Find(user_id);
      // kMove lists take only tiny IDs above 9999, other lists take any but 0: 5000 is appended to
      // the latter and skipped for the former.
      const bool wanted = kind == ListKind::kMove ? IsValidTinyID(tiny_id) : tiny_id != 0;
      if (wanted) AppendUnique(tiny_ids, tiny_id);
    }
  }
  void Set(std::set<uint64_t>& tiny_ids, std::set<std::string>& user_ids) override {
    for (const std::string& user_id : user_ids) {
      const uint64_t tiny_id = Find(user_id);
      if (IsValidTinyID(tiny_id)) tiny_ids.insert(tiny_id);
    }
  }

 private:
  uint64_t Find(const std::string& user_id) const {
    auto it = ids_.find(user_id);
    return it != ids_.end() ? it->second : 0;
  }

  const UserToTiny& ids_;
};

void WriteUserIDs(const MessageList& messages, const TinyToUser& ids, std::set<uint64_t>* missing) {
  UserIDWriter writer(ids, missing);
  for (const auto& message : messages) {
    if (message != nullptr) VisitMessageIDFields(*message, writer);
  }
}

}  // namespace

// The callback may run before this function returns: it does so when the list is empty, when the
// carried pairs cover everything, or when the converter has the rest in memory.
void ConvertMessageTinyIDToUserID(const MessageList& messages, MessageListCallback callback) {
  if (!callback) return;
  if (messages.empty()) {
    std::move(callback).Run(messages);
    return;
  }
  // The pairs the server sent with the messages come first; a tiny ID named
  // twice keeps its first user ID.
  TinyToUser known;
  // The maps of the whole list are gathered before anything is written, so a pair carried by one
  // message also serves the others.
  for (const auto& message : messages) {
    if (message == nullptr) continue;
    for (const auto& [tiny_id, user_id] : message->user_id_map) known.emplace(tiny_id, user_id);
    message->user_id_map.clear();
  }
  std::set<uint64_t> missing;
  WriteUserIDs(messages, known, &missing);
  if (missing.empty()) {
    std::move(callback).Run(messages);
    return;
  }
  // The senders of a burst are usually in the converter's memory: then the
  // messages are written from it at once, as the converter would answer.
  IDConvertor* convertor = IDConvertor::GetInstance();
  bool all_cached = true;
  for (uint64_t tiny_id : missing) {
    const std::string* user_id = convertor->CachedUserID(tiny_id);
    if (user_id == nullptr) {
      all_cached = false;
      break;
    }
    // If a later tiny ID is not cached, the pairs added so far stay in |known| and go along to the
    // callback, while the whole |missing| set is still requested.
    known.emplace(tiny_id, *user_id);
  }
  if (all_cached) {
    WriteUserIDs(messages, known, nullptr);
    std::move(callback).Run(messages);
    return;
  }
  convertor->GetUserIDByTinyID(
      std::move(missing),
      base::BindOnce(
          [](MessageList messages, TinyToUser known, MessageListCallback callback, const TinyToUser& converted) {
            // insert does not replace, so a pair from the messages or the cache wins over the
            // converter's answer.
            for (const auto& pair : converted) known.insert(pair);
            WriteUserIDs(messages, known, nullptr);
            std::move(callback).Run(messages);
          },
          messages, std::move(known), std::move(callback)),
      false);
}

void ConvertMessageUserIDToTinyID(const MessageList& messages, MessageListCallback callback) {
  if (!callback) return;
  if (messages.empty()) {
    std::move(callback).Run(messages);
    return;
  }
  std::set<std::string> user_ids;
  UserIDCollector collector(&user_ids);
  for (const auto& message : messages) {
    if (message != nullptr) VisitMessageIDFields(*message, collector);
  }
  // Without any user ID the writer does not run, so the tiny IDs keep their values instead of
  // becoming 0.
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "null userid set");
    std::move(callback).Run(messages);
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids),
      base::BindOnce(
          [](MessageList messages, MessageListCallback callback, const UserToTiny& converted) {
            TinyIDWriter writer(converted);
            for (const auto& message : messages) {
              if (message != nullptr) VisitMessageIDFields(*message, writer);
            }
            std::move(callback).Run(messages);
          },
          messages, std::move(callback)),
      false);
}

void ConvertConversationTinyIDToUserID(const ConversationItemList& items, ConversationItemListCallback callback) {
  if (!callback) return;
  if (items.empty()) {
    std::move(callback).Run(items);
    return;
  }
  std::set<uint64_t> tiny_ids;
  for (const auto& item : items) {
    if (item != nullptr && IsValidTinyID(item->tiny_id)) tiny_ids.insert(item->tiny_id);
  }
  // With nothing to convert, the items go back as they came, user IDs included.
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "null tinyid set");
    std::move(callback).Run(items);
    return;
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(
          [](ConversationItemList items, ConversationItemListCallback callback, const TinyToUser& converted) {
            for (const auto& item : items) {
              if (item == nullptr) continue;
              auto it = converted.find(item->tiny_id);
              // Unlike UserIDWriter, this replaces a user ID the item already had with an empty
              // one when its tiny ID is not in the answer.
              item->user_id = it != converted.end() ? it->second : std::string();
            }
            std::move(callback).Run(items);
          },
          items, std::move(callback)),
      false);
}

// Does not check that the two are the same message; the caller must pair them. The state fields
// are overwritten outright, while file paths are matched by UUID, so the order and number of
// elements may differ.
void CopyLocalMessageData(const im::Message& stored, im::Message* fetched) {
  if (fetched == nullptr) return;
  fetched->has_sent_receipt = stored.has_sent_receipt;
  fetched->receipt_read_count = stored.receipt_read_count;
  fetched->receipt_unread_count = stored.receipt_unread_count;
  fetched->local_custom_string = stored.local_custom_string;
  fetched->local_custom_number = stored.local_custom_number;

  // Element key (UUID) -> local file path of the stored message's media.
  std::map<std::string, std::string> paths;
  auto remember = [&paths](const std::string& key, const std::string& path) {
    // An empty UUID would match unrelated elements that also lack one, and an empty path would
    // blank a path |fetched| already has. When two elements share a UUID, the later path wins.
    if (!key.empty() && !path.empty()) paths[key] = path;
  };
  for (const auto& element : stored.message_elements) {
    if (element == nullptr) continue;
    if (auto* image = dynamic_cast<const im::ImageElement*>(element.get())) {
      remember(image->origin_image_uuid, image->origin_image_file_path);
    } else if (auto* sound = dynamic_cast<const im::SoundElement*>(element.get())) {
      remember(sound->uuid, sound->file_path);
    } else if (auto* video = dynamic_cast<const im::VideoElement*>(element.get())) {
      remember(video->video_uuid, video->video_file_path);
    } else if (auto* file = dynamic_cast<const im::FileElement*>(element.get())) {
      remember(file->file_uuid, file->file_path);
    }
  }
  if (paths.empty()) return;
  auto path_of = [&paths](const std::string& key) -> const std::string* {
    auto it = paths.find(key);
    return it != paths.end() ? &it->second : nullptr;
  };
  for (auto& element : fetched->message_elements) {
    if (element == nullptr) continue;
    if (auto* image = dynamic_cast<im::ImageElement*>(element.get())) {
      // Without a match the fetched element keeps its own path.
      if (const std::string* path = path_of(image->origin_image_uuid)) image->origin_image_file_path = *path;
    } else if (auto* sound = dynamic_cast<im::SoundElement*>(element.get())) {
      if (const std::string* path = path_of(sound->uuid)) sound->file_path = *path;
    } else if (auto* video = dynamic_cast<im::VideoElement*>(element.get())) {
      if (const std::string* path = path_of(video->video_uuid)) video->video_file_path = *path;
    } else if (auto* file = dynamic_cast<im::FileElement*>(element.get())) {
      if (const std::string* path = path_of(file->file_uuid)) file->file_path = *path;
    }
  }
}
