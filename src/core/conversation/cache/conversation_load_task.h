// ConversationLoadTask: one queued load of ConversationCache: the keys asked
// for, the keys still to be found, the conversations found so far and the
// caller's callback. Shared between the cache's queue and the storage and
// supplement answers in flight. Logic thread only.
#ifndef NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_LOAD_TASK_H_
#define NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_LOAD_TASK_H_

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "platform/base/callback.h"

struct ConversationLoadTask {
  using ConversationList = std::vector<std::shared_ptr<im::Conversation>>;
  using Callback = base::OnceCallback<void(int32_t code, const std::string& message, const ConversationList& list)>;

  using Change = std::function<void(im::Conversation*)>;

  // Every key asked for, once each: the task answers after the earlier
  // tasks that share one of them.
  std::vector<im::ConversationKey> keys;
  std::set<im::ConversationKey> pending_keys;
  ConversationList result;
  Callback callback;
  // A failure (a collaborator missing): the task answers with it.
  int32_t code = 0;
  std::string message;
  // Field updates of |pending_keys| made before the storage read of them
  // returned: the rows it returns may predate an update (whose own write is
  // queued behind the read) or never hold it (a change of memory only), so
  // the updates are applied to what the read returns.
  std::vector<std::pair<im::ConversationKey, Change>> deferred;
  // What the reads returned, while their information is being supplied:
  // field updates reach these as they reach |result|.
  ConversationList loading;
  // The task's place in the cache's queue, while it is there.
  bool queued = false;
  std::list<std::shared_ptr<ConversationLoadTask>>::iterator place;
};

#endif  // NEROVA_CORE_CONVERSATION_CACHE_CONVERSATION_LOAD_TASK_H_
