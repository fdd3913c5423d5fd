// The user-ID / tiny-ID pairs of a message, walked in one place for both
// directions of the module utilities' conversions: the sender, the
// receiver, the sender's profile and member record, the revoker, the
// at-mention list, and the users inside the notice elements (group tips 9,
// group system notice 16, friendship change 17, profile change 18 and 24,
// conversation system 19, receive option 21).
//
// A MessageIDFieldVisitor decides what happens to each pair; the walk only
// knows where the pairs are. Logic thread, on messages the caller holds.
#ifndef NEROVA_CORE_ENGINE_UTIL_MESSAGE_ID_FIELDS_H_
#define NEROVA_CORE_ENGINE_UTIL_MESSAGE_ID_FIELDS_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/model/conversation_change/conversation_item.h"
#include "core/model/message/message.h"

class MessageIDFieldVisitor {
 public:
  // How a pair takes part in the conversions.
  enum class PairKind {
    kPlain,
    // The revoker: converted from its tiny ID only when the user ID is
    // empty; never converted the other way.
    kRevoker,
    // An at-mention entry: converted from its tiny ID only.
    kAtMention,
  };
  // How a list of tiny IDs meets its list of user IDs.
  enum class ListKind {
    // Group tips and friendship change: converted user IDs are appended;
    // the other way, every non-zero tiny ID is appended.
    kAppend,
    // Group system notice: a converted tiny ID moves to the user-ID list;
    // the other way, tiny IDs of at least 10000 are appended.
    kMove,
  };

  virtual ~MessageIDFieldVisitor() = default;
  virtual void Pair(uint64_t& tiny_id, std::string& user_id, PairKind kind) = 0;
  virtual void List(std::vector<uint64_t>& tiny_ids, std::vector<std::string>& user_ids, ListKind kind) = 0;
  // Receive option 21: the tiny-ID set and its user-ID set.
  virtual void Set(std::set<uint64_t>& tiny_ids, std::set<std::string>& user_ids) = 0;
};

// Calls |visitor| for every pair of |message|. Conversation items that key a
// map are re-keyed after their pair was visited.
void VisitMessageIDFields(im::Message& message, MessageIDFieldVisitor& visitor);

#endif  // NEROVA_CORE_ENGINE_UTIL_MESSAGE_ID_FIELDS_H_
