#include "api/objc/KEVEngineObserver.h"

#include <Block.h>

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/KEVStringReuse.h"
#include "api/objc/KEVWeakTable.h"
#include "api/objc/V2KEVSDKListener.h"
#include "api/objc/convert/KEVConvert+Conversation.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+Receipt.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVCustomElem.h"
#include "api/objc/holder/KEVGroupMemberFullInfo.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVMessageReactionChangeInfo.h"
#include "api/objc/holder/KEVMessageReadReceipt.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/listener/V2KEVConversationListener.h"
#include "api/objc/listener/V2KEVSimpleMsgListener.h"
#include "api/objc/value/V2KEVConversation.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVMessageExtension.h"
#include "api/objc/value/V2KEVMessageReactionChangeInfo.h"
#include "api/objc/value/V2KEVMessageReceipt.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/text_element.h"
#include "platform/system/main_queue_poster.h"

namespace {

// One V2KEVConversation per engine conversation, in the engine's order.
NSMutableArray* ChangedConversationViews(const im::IMConversationObserver::ConversationList& conversations) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:conversations.size()];
  for (const auto& conversation : conversations) {
    KEVConversation* holder = [KEVConvert convertToOCConversation:conversation.get()];
    if (holder != nil) [views addObject:[[[V2KEVConversation alloc] initWithConversation:holder] autorelease]];
  }
  return views;
}

// One listener call of a new-message event. It holds no reference of its
// own: the objects it sends belong to the message's NewMessageObjects (or to
// the holder those keep), which outlive the call.
struct NewMessageCall {
  enum Kind { kC2CText, kC2CCustom, kGroupText, kGroupCustom, kAdvanced };

  // The selector of the listeners' method for |kind|.
  static SEL Selector(Kind kind) {
    switch (kind) {
      case kC2CText:
        return @selector(onRecvC2CTextMessage:sender:text:);
      case kC2CCustom:
        return @selector(onRecvC2CCustomMessage:sender:customData:);
      case kGroupText:
        return @selector(onRecvGroupTextMessage:groupID:sender:text:);
      case kGroupCustom:
        return @selector(onRecvGroupCustomMessage:groupID:sender:customData:);
      case kAdvanced:
        break;
    }
    return @selector(onRecvNewMessage:);
  }

  // Sends the call to each of |listeners|, which implement it.
  void Deliver(const std::vector<id>& listeners) const {
    for (id listener : listeners) {
      switch (kind) {
        case kC2CText:
          [listener onRecvC2CTextMessage:message_id sender:sender text:payload];
          break;
        case kC2CCustom:
          [listener onRecvC2CCustomMessage:message_id sender:sender customData:payload];
          break;
        case kGroupText:
          [listener onRecvGroupTextMessage:message_id groupID:group_id sender:sender text:payload];
          break;
        case kGroupCustom:
          [listener onRecvGroupCustomMessage:message_id groupID:group_id sender:sender customData:payload];
          break;
        case kAdvanced:
          [listener onRecvNewMessage:payload];
          break;
      }
    }
  }

  Kind kind = kAdvanced;
  id message_id = nil;
  id group_id = nil;
  id sender = nil;
  id payload = nil;
};

// The objects made for one received message, owned until its calls are
// made: the public message (which keeps the holder, and so the ID, the
// group ID and the element texts and data the simple calls send) and the
// sender of the simple calls.
struct NewMessageObjects {
  NewMessageObjects() = default;
  NewMessageObjects(const NewMessageObjects&) = delete;
  NewMessageObjects& operator=(const NewMessageObjects&) = delete;
  ~NewMessageObjects() {
    if (sender != nil) [sender release];
    if (view != nil) [view release];
  }

  id view = nil;
  id sender = nil;
};

// The listeners of one new-message event that implement each call, in
// their tables' order. Whether a listener implements a call is asked once
// per event, not once per message.
class NewMessageListeners {
 public:
  NewMessageListeners(NSArray* simple, NSArray* advanced) : simple_(simple), advanced_(advanced) {}

  const std::vector<id>& For(NewMessageCall::Kind kind) {
    Kind& entry = kinds_[kind];
    if (!entry.asked) {
      entry.asked = true;
      const SEL selector = NewMessageCall::Selector(kind);
      for (id listener in kind == NewMessageCall::kAdvanced ? advanced_ : simple_) {
        if ([listener respondsToSelector:selector]) entry.listeners.push_back(listener);
      }
    }
    return entry.listeners;
  }

 private:
  struct Kind {
    bool asked = false;
    std::vector<id> listeners;
  };
  NSArray* simple_;    // autoreleased; lives through the event
  NSArray* advanced_;  // as |simple_|
  std::array<Kind, NewMessageCall::kAdvanced + 1> kinds_;
};

V2KEVMessage* MessageView(const im::Message* message) {
  KEVMessage* holder = [KEV_CLASS(KEVConvert) convertToOCMessage:message];
  return holder != nil ? [[[KEV_CLASS(V2KEVMessage) alloc] initWithMessage:holder] autorelease] : nil;
}

// Asks the processor to load a received message's fields, which the
// conversion reads nearly all of, ahead of their use.
void PrefetchRecord(const im::Message& message) {
  const char* bytes = reinterpret_cast<const char*>(&message);
  for (std::size_t offset = 0; offset < sizeof(im::Message); offset += 64) __builtin_prefetch(bytes + offset);
}

// As PrefetchRecord, for the list of the elements, once the message itself
// is loaded.
void PrefetchElementList(const im::Message& message) { __builtin_prefetch(message.message_elements.data()); }

// As PrefetchRecord, for the elements, once their list is loaded.
void PrefetchElements(const im::Message& message) {
  for (const auto& element : message.message_elements) __builtin_prefetch(element.get());
}

// As PrefetchRecord, for the texts of the text elements, once the elements
// are loaded.
void PrefetchContents(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (element != nullptr && element->element_type == im::kElementTypeText) {
      __builtin_prefetch(static_cast<const im::TextElement*>(element.get())->content.data());
    }
  }
}

// The calls of one received message, converted, in the order the listeners
// get them: its simple calls (one per text or custom element), then its
// advanced call. The objects the calls send are owned by |objects| (none
// autoreleased): they go as soon as the calls are made, unless the app keeps
// them.
void AppendNewMessageCalls(const im::Message& message, NewMessageObjects* objects,
                           std::vector<NewMessageCall>* calls) {
  // The whole message first: the simple calls share its ID and texts.
  KEVMessage* holder = [[KEV_CLASS(KEVMessage) alloc] initWithNativeMessage:&message];
  V2KEVMessage* view = holder != nil ? KEVNewMessageViewTaking(holder) : nil;
  objects->view = view;
  const bool c2c = message.message_type == 1;
  // The holder's elements, one per engine element, in order; read once.
  NSArray* elements = KEVMessageElements(holder);
  const NSUInteger count = elements != nil ? [elements count] : 0;
  std::vector<id> element_list(count);
  if (count != 0) [elements getObjects:element_list.data() range:NSMakeRange(0, count)];
  for (id object : element_list) {
    KEVElem* element = object;
    const int type = KEVElemType(element);
    NewMessageCall call;
    if (type == im::kElementTypeText) {
      call.kind = c2c ? NewMessageCall::kC2CText : NewMessageCall::kGroupText;
      call.payload = KEVTextElemText(element);
    } else if (type == im::kElementTypeCustom) {
      call.kind = c2c ? NewMessageCall::kC2CCustom : NewMessageCall::kGroupCustom;
      call.payload = [(KEVCustomElem*)element data];
    } else {
      continue;
    }
    // The sender is made once per message, for its first simple call.
    if (objects->sender == nil && c2c) {
      KEVUserFullInfo* profile = [[KEV_CLASS(KEVUserFullInfo) alloc] initWithNativeInfo:&message.sender_user_info];
      objects->sender = KEVNewUserInfoViewTaking(profile);
    } else if (objects->sender == nil) {
      KEVGroupMemberFullInfo* member = [KEVConvert convertToOCGroupMemberInfo:message.sender_group_member_info];
      objects->sender = [[V2KEVGroupMemberInfo alloc] initWithGroupMemberInfo:member];
    }
    call.message_id = KEVMessageID(holder);
    call.sender = objects->sender;
    call.group_id = c2c ? nil : KEVMessageGroupID(holder);
    calls->push_back(call);
  }
  NewMessageCall advanced;
  advanced.kind = NewMessageCall::kAdvanced;
  advanced.payload = view;
  calls->push_back(advanced);
}

}  // namespace

KEVEngineObserver::KEVEngineObserver()
    : sdk_listeners_([[KEVWeakTable alloc] init]),
      simple_msg_listeners_([[KEVWeakTable alloc] init]),
      advanced_msg_listeners_([[KEVWeakTable alloc] init]),
      conversation_listeners_([[KEVWeakTable alloc] init]),
      conversation_listener_proxy_([[KEVWeakTable alloc] init]),
      signaling_listeners_([[KEVWeakTable alloc] init]),
      group_listeners_([[KEVWeakTable alloc] init]),
      group_listener_proxy_([[KEVWeakTable alloc] init]),
      friend_listeners_([[KEVWeakTable alloc] init]),
      friend_listener_proxy_([[KEVWeakTable alloc] init]),
      sdk_listener_proxy_([[KEVWeakTable alloc] init]) {}

KEVEngineObserver::~KEVEngineObserver() {
  [sdk_listeners_ removeAllObjects];
  [conversation_listeners_ removeAllObjects];
  [simple_msg_listeners_ removeAllObjects];
  [advanced_msg_listeners_ removeAllObjects];
  [signaling_listeners_ removeAllObjects];
  [group_listeners_ removeAllObjects];
  [friend_listeners_ removeAllObjects];
  signaling_presence_callback_ = nullptr;
  if (log_listener_ != nullptr) Block_release(log_listener_);
  [sdk_listener_proxy_ release];
  [conversation_listener_proxy_ release];
  [sdk_listeners_ release];
  [simple_msg_listeners_ release];
  [advanced_msg_listeners_ release];
  [conversation_listeners_ release];
  [signaling_listeners_ release];
  [group_listeners_ release];
  [group_listener_proxy_ release];
  [friend_listeners_ release];
  [friend_listener_proxy_ release];
}

uint64_t KEVEngineObserver::DispatchToMainQueue(KEVMainBlock block) {
  std::weak_ptr<KEVEngineObserver> weak = weak_from_this();
  return KEVDispatchMain(^{
    std::shared_ptr<KEVEngineObserver> strong = weak.lock();
    if (strong) block();
  });
}

void KEVEngineObserver::SetListener(KEVWeakTable* table, KEVWeakTable* proxy, id listener) {
  // The posted block keeps the new listener alive until the change is made.
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{
    for (id old in [proxy allObjects]) [table removeObject:old];
    [proxy removeAllObjects];
    if (held.get() != nil) {
      [table addObject:held.get()];
      [proxy addObject:held.get()];
    }
  });
}

void KEVEngineObserver::AddListener(KEVWeakTable* table, id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{ [table addObject:held.get()]; });
}

void KEVEngineObserver::RemoveListener(KEVWeakTable* table, id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{ [table removeObject:held.get()]; });
}

void KEVEngineObserver::SetSDKListener(id listener) { SetListener(sdk_listeners_, sdk_listener_proxy_, listener); }
void KEVEngineObserver::AddSDKListener(id listener) { AddListener(sdk_listeners_, listener); }
void KEVEngineObserver::RemoveSDKListener(id listener) { RemoveListener(sdk_listeners_, listener); }
void KEVEngineObserver::AddSimpleMsgListener(id listener) { AddListener(simple_msg_listeners_, listener); }
void KEVEngineObserver::RemoveSimpleMsgListener(id listener) { RemoveListener(simple_msg_listeners_, listener); }
void KEVEngineObserver::AddAdvancedMsgListener(id listener) { AddListener(advanced_msg_listeners_, listener); }
void KEVEngineObserver::RemoveAdvancedMsgListener(id listener) { RemoveListener(advanced_msg_listeners_, listener); }
void KEVEngineObserver::AddConversationListener(id listener) { AddListener(conversation_listeners_, listener); }

void KEVEngineObserver::SetConversationListener(id listener) {
  SetListener(conversation_listeners_, conversation_listener_proxy_, listener);
}

void KEVEngineObserver::RemoveConversationListener(id listener) {
  RemoveListener(conversation_listeners_, listener);
}

void KEVEngineObserver::SetGroupListener(id listener) {
  SetListener(group_listeners_, group_listener_proxy_, listener);
}
void KEVEngineObserver::AddGroupListener(id listener) { AddListener(group_listeners_, listener); }
void KEVEngineObserver::RemoveGroupListener(id listener) { RemoveListener(group_listeners_, listener); }

void KEVEngineObserver::AddSignalingListener(id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{
    [signaling_listeners_ addObject:held.get()];
    if (signaling_presence_callback_) signaling_presence_callback_(true);
  });
}

void KEVEngineObserver::RemoveSignalingListener(id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{
    [signaling_listeners_ removeObject:held.get()];
    if (signaling_presence_callback_) signaling_presence_callback_([signaling_listeners_ count] != 0);
  });
}

void KEVEngineObserver::SetLogListener(KEVLogBlock block) {
  KEVLogBlock copy = nullptr;
  if (block != nullptr) copy = Block_copy(block);
  KEVLogBlock old = nullptr;
  {
    std::lock_guard<std::mutex> lock(log_mutex_);
    old = log_listener_;
    log_listener_ = copy;
  }
  // A call of the old block running on the main queue holds its own copy.
  if (old != nullptr) Block_release(old);
}

void KEVEngineObserver::SetSignalingPresenceCallback(std::function<void(bool)> callback) {
  signaling_presence_callback_ = std::move(callback);
}

NSUInteger KEVEngineObserver::SDKListenerCount() const { return [sdk_listeners_ count]; }
NSUInteger KEVEngineObserver::ConversationListenerCount() const { return [conversation_listeners_ count]; }

void KEVEngineObserver::PostToListeners(KEVWeakTable* table, SEL selector) {
  DispatchToMainQueue(^{
    for (id listener in [table allObjects]) {
      if ([listener respondsToSelector:selector]) [listener performSelector:selector];
    }
  });
}

void KEVEngineObserver::OnConnecting() {
  KEVScopedPool pool;
  PostToListeners(sdk_listeners_, @selector(onConnecting));
}

void KEVEngineObserver::OnConnectSuccess() {
  KEVScopedPool pool;
  PostToListeners(sdk_listeners_, @selector(onConnectSuccess));
}

void KEVEngineObserver::OnConnectFailed(int32_t code, const std::string& message) {
  KEVScopedPool pool;
  // Text that is not valid UTF-8 gives nil, as on the phone.
  KEVRetained<NSString*> text([[[NSString alloc] initWithBytes:message.data()
                                                        length:message.size()
                                                      encoding:NSUTF8StringEncoding] autorelease]);
  DispatchToMainQueue(^{
    for (id listener in [sdk_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onConnectFailed:err:)]) {
        [(id<V2KEVSDKListener>)listener onConnectFailed:code err:text.get()];
      }
    }
  });
}

void KEVEngineObserver::OnConnectionClosed() {
  // Not an event of the app's listeners: the block posted keeps the order of
  // the main queue and calls nothing.
  DispatchToMainQueue(^{
  });
}

void KEVEngineObserver::OnKickedOffline() {
  KEVScopedPool pool;
  PostToListeners(sdk_listeners_, @selector(onKickedOffline));
}

void KEVEngineObserver::OnUserSigExpired() {
  KEVScopedPool pool;
  PostToListeners(sdk_listeners_, @selector(onUserSigExpired));
}

void KEVEngineObserver::OnLog(int level, const std::string& line) {
  KEVScopedPool pool;
  KEVRetained<NSString*> text([KEVConvert convertToOCString:line]);
  DispatchToMainQueue(^{
    // The block is taken when the call starts and kept until it returns: the
    // app may set another one from its own thread meanwhile.
    KEVLogBlock listener = nullptr;
    {
      std::lock_guard<std::mutex> lock(log_mutex_);
      if (log_listener_ != nullptr) listener = Block_copy(log_listener_);
    }
    if (listener == nullptr) return;
    listener(level, text.get());
    Block_release(listener);
  });
}

// ---- Messages ----

struct KEVEngineObserver::NewMessageBatch {
  // The engine's copies, in the order they were reported. A burst can bring
  // thousands: they are kept in small blocks, never moved as they grow.
  std::deque<std::shared_ptr<const im::Message>> records;
};

void KEVEngineObserver::OnReceiveNewMessages(const MessageList& messages) {
  // The engine made these copies for its observers and changes them no
  // more, so they are kept as they are and each message is converted on the
  // main queue just before its calls: it is built in memory still in the
  // cache, and what the app does not keep is freed before the next one is
  // built.
  std::size_t count = 0;
  for (const auto& message : messages) count += message != nullptr;
  if (count == 0) return;
  platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
  std::lock_guard<std::mutex> lock(new_messages_mutex_);
  // Nothing was posted after the open batch's block, which has not started
  // either: the messages join it and are heard exactly where a block of
  // their own would run. Else a new batch and block, one for a whole burst.
  if (!open_batch_ || queue->PostedCount() != open_batch_post_) {
    auto batch = std::make_shared<NewMessageBatch>();
    open_batch_ = batch;
    open_batch_post_ = DispatchToMainQueue(^{ DeliverNewMessages(batch); });
  }
  for (const auto& message : messages) {
    if (message) open_batch_->records.push_back(message);
  }
}

void KEVEngineObserver::DeliverNewMessages(const std::shared_ptr<NewMessageBatch>& batch) {
  std::deque<std::shared_ptr<const im::Message>> records;
  {
    std::lock_guard<std::mutex> lock(new_messages_mutex_);
    if (open_batch_ == batch) open_batch_.reset();
    records.swap(batch->records);
  }
  // The tables are read once for the batch, so every message of it reaches
  // the same listeners, in order.
  NewMessageListeners listeners([simple_msg_listeners_ allObjects], [advanced_msg_listeners_ allObjects]);
  // The messages of a burst mostly share their sender and receiver: their
  // IDs and names become one string each.
  KEVStringReuse reuse;
  std::vector<NewMessageCall> calls;
  const std::size_t count = records.size();
  for (std::size_t i = 0; i < count; ++i) {
    // The records were written on another thread a while ago and are no
    // longer in the cache: the next ones are brought in, a step at a time
    // (each step reads what an earlier one loaded, a message or two before),
    // while this one is converted.
    if (i + 6 < count) PrefetchRecord(*records[i + 6]);
    if (i + 4 < count) PrefetchElementList(*records[i + 4]);
    if (i + 2 < count) PrefetchElements(*records[i + 2]);
    if (i + 1 < count) PrefetchContents(*records[i + 1]);
    KEVScopedPool pool;
    NewMessageObjects objects;
    AppendNewMessageCalls(*records[i], &objects, &calls);
    for (const NewMessageCall& call : calls) call.Deliver(listeners.For(call.kind));
    calls.clear();
  }
}

void KEVEngineObserver::PostReceipts(SEL selector, NSArray* receipts) {
  KEVRetained<NSArray*> held(receipts);
  DispatchToMainQueue(^{
    for (id listener in [advanced_msg_listeners_ allObjects]) {
      if (![listener respondsToSelector:selector]) continue;
      // Each listener gets its own immutable copy.
      NSArray* copy = [held.get() copy];
      [listener performSelector:selector withObject:copy];
      [copy release];
    }
  });
}

void KEVEngineObserver::OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) {
  if (receipts.empty()) return;
  KEVScopedPool pool;
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:receipts.size()];
  for (const im::C2CMessageReceiptInfo& receipt : receipts) {
    KEVMessageReadReceipt* holder = [KEVConvert convertToOCC2CReceiptInfo:&receipt];
    [list addObject:[[[V2KEVMessageReceipt alloc] initWithMessageReceipt:holder] autorelease]];
  }
  // The first receipt tells the kind: one of single messages when it names a
  // message, else the read mark of a whole conversation.
  PostReceipts(receipts.front().message_id.empty() ? @selector(onRecvC2CReadReceipt:)
                                                   : @selector(onRecvMessageReadReceipts:),
               list);
}

void KEVEngineObserver::OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) {
  KEVScopedPool pool;
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:receipts.size()];
  for (const im::GroupMessageReceiptInfo& receipt : receipts) {
    KEVMessageReadReceipt* holder = [KEVConvert convertToOCMessageReadReceipt:&receipt];
    [list addObject:[[[V2KEVMessageReceipt alloc] initWithMessageReceipt:holder] autorelease]];
  }
  PostReceipts(@selector(onRecvMessageReadReceipts:), list);
}

void KEVEngineObserver::OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  for (const auto& [key, revocation] : revoked) {
    KEVScopedPool pool;
    KEVRetained<NSString*> message_id([KEVConvert convertToOCString:key.GetMessageUniqueID()]);
    KEVRetained<V2KEVUserFullInfo*> operator_user(
        [[[V2KEVUserFullInfo alloc] initWithUserFullInfo:[KEVConvert convertToOCUserInfo:revocation.revoker]]
            autorelease]);
    KEVRetained<NSString*> reason([KEVConvert convertToOCString:revocation.reason]);
    DispatchToMainQueue(^{
      for (id listener in [advanced_msg_listeners_ allObjects]) {
        if ([listener respondsToSelector:@selector(onRecvMessageRevoked:)]) {
          [listener onRecvMessageRevoked:message_id.get()];
        }
        if ([listener respondsToSelector:@selector(onRecvMessageRevoked:operateUser:reason:)]) {
          [listener onRecvMessageRevoked:message_id.get() operateUser:operator_user.get() reason:reason.get()];
        }
      }
    });
  }
}

void KEVEngineObserver::OnReceiveMessageModified(const im::Message& message) {
  KEVScopedPool pool;
  KEVRetained<V2KEVMessage*> view(MessageView(&message));
  DispatchToMainQueue(^{
    for (id listener in [advanced_msg_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onRecvMessageModified:)]) [listener onRecvMessageModified:view.get()];
    }
  });
}

void KEVEngineObserver::OnReceiveMessageExtensionsChanged(const im::MessageKey& key,
                                                          const std::vector<im::MessageExtensionItem>& extensions) {
  KEVScopedPool pool;
  KEVRetained<NSString*> message_id([KEVConvert convertToOCString:key.GetMessageUniqueID()]);
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:extensions.size()];
  for (const im::MessageExtensionItem& item : extensions) {
    V2KEVMessageExtension* extension = [[[V2KEVMessageExtension alloc] init] autorelease];
    [extension setExtensionKey:[KEVConvert convertToOCString:item.key]];
    [extension setExtensionValue:[KEVConvert convertToOCString:item.value]];
    [list addObject:extension];
  }
  KEVRetained<NSMutableArray*> held(list);
  DispatchToMainQueue(^{
    for (id listener in [advanced_msg_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onRecvMessageExtensionsChanged:extensions:)]) {
        [listener onRecvMessageExtensionsChanged:message_id.get() extensions:held.get()];
      }
    }
  });
}

void KEVEngineObserver::OnReceiveMessageExtensionsDeleted(const im::MessageKey& key,
                                                          const std::vector<std::string>& extension_keys) {
  KEVScopedPool pool;
  KEVRetained<NSString*> message_id([KEVConvert convertToOCString:key.GetMessageUniqueID()]);
  NSMutableArray* keys = [NSMutableArray arrayWithCapacity:extension_keys.size()];
  for (const std::string& extension_key : extension_keys) {
    NSString* text = [KEVConvert convertToOCString:extension_key];
    if (text != nil) [keys addObject:text];
  }
  KEVRetained<NSMutableArray*> held(keys);
  DispatchToMainQueue(^{
    for (id listener in [advanced_msg_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onRecvMessageExtensionsDeleted:extensionKeys:)]) {
        [listener onRecvMessageExtensionsDeleted:message_id.get() extensionKeys:held.get()];
      }
    }
  });
}

void KEVEngineObserver::OnReceiveMessageReactionsChanged(
    const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>& changes) {
  KEVScopedPool pool;
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:changes.size()];
  for (const auto& [key, reactions] : changes) {
    KEVMessageReactionChangeInfo* change = [[[KEVMessageReactionChangeInfo alloc] init] autorelease];
    [change setMsgID:[KEVConvert convertToOCString:key.GetMessageUniqueID()]];
    NSMutableArray* converted = [NSMutableArray arrayWithCapacity:reactions.size()];
    for (const im::MessageReactionItem& reaction : reactions) {
      [converted addObject:[KEVConvert convertToOCMessageReaction:&reaction]];
    }
    [change setReactionList:converted];
    [list addObject:[[[V2KEVMessageReactionChangeInfo alloc] initWithMessageReactionChangeInfo:change] autorelease]];
  }
  KEVRetained<NSMutableArray*> held(list);
  DispatchToMainQueue(^{
    for (id listener in [advanced_msg_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onRecvMessageReactionsChanged:)]) {
        [listener onRecvMessageReactionsChanged:held.get()];
      }
    }
  });
}

// ---- Conversations ----

void KEVEngineObserver::PostConversations(SEL selector, const ConversationList& conversations) {
  KEVScopedPool pool;
  KEVRetained<NSMutableArray*> views(ChangedConversationViews(conversations));
  DispatchToMainQueue(^{
    for (id listener in [conversation_listeners_ allObjects]) {
      if (![listener respondsToSelector:selector]) continue;
      // Each listener gets its own immutable copy, so one that keeps or
      // edits its array cannot change what the next one sees.
      NSArray* copy = [views.get() copy];
      [listener performSelector:selector withObject:copy];
      [copy release];
    }
  });
}

void KEVEngineObserver::PostGroupConversations(SEL selector, const std::string& name,
                                               const ConversationList& conversations) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group_name([KEVConvert convertToOCString:name]);
  KEVRetained<NSMutableArray*> views(ChangedConversationViews(conversations));
  DispatchToMainQueue(^{
    for (id listener in [conversation_listeners_ allObjects]) {
      if ([listener respondsToSelector:selector]) {
        [listener performSelector:selector withObject:group_name.get() withObject:views.get()];
      }
    }
  });
}

void KEVEngineObserver::OnSyncServerStart() {
  KEVScopedPool pool;
  PostToListeners(conversation_listeners_, @selector(onSyncServerStart));
}

void KEVEngineObserver::OnSyncServerFinish(int32_t& code, const std::string&) {
  KEVScopedPool pool;
  PostToListeners(conversation_listeners_, code == 0 ? @selector(onSyncServerFinish) : @selector(onSyncServerFailed));
}

void KEVEngineObserver::OnNewConversation(const ConversationList& conversations) {
  PostConversations(@selector(onNewConversation:), conversations);
}

void KEVEngineObserver::OnConversationChanged(const ConversationList& conversations) {
  PostConversations(@selector(onConversationChanged:), conversations);
}

void KEVEngineObserver::OnConversationDeleted(const std::vector<im::ConversationKey>& keys) {
  KEVScopedPool pool;
  NSMutableArray* ids = [NSMutableArray arrayWithCapacity:keys.size()];
  for (const im::ConversationKey& key : keys) {
    NSString* target = [KEVConvert convertToOCString:key.conversation_id];
    [ids addObject:[NSString stringWithFormat:@"%@_%@", key.conversation_type == 1 ? @"c2c" : @"group",
                                              target != nil ? target : @""]];
  }
  KEVRetained<NSMutableArray*> held(ids);
  DispatchToMainQueue(^{
    for (id listener in [conversation_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onConversationDeleted:)]) [listener onConversationDeleted:held.get()];
    }
  });
}

void KEVEngineObserver::OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) {
  KEVScopedPool pool;
  const bool total = filter == nullptr || filter->IsNull();
  KEVRetained<V2KEVConversationListFilter*> converted([KEVConvert convertToOcConversationListFilter:filter]);
  DispatchToMainQueue(^{
    for (id listener in [conversation_listeners_ allObjects]) {
      if (total) {
        if ([listener respondsToSelector:@selector(onTotalUnreadMessageCountChanged:)]) {
          [listener onTotalUnreadMessageCountChanged:count];
        }
      } else if ([listener respondsToSelector:@selector(onUnreadMessageCountChangedByFilter:totalUnreadCount:)]) {
        [listener onUnreadMessageCountChangedByFilter:converted.get() totalUnreadCount:count];
      }
    }
  });
}

void KEVEngineObserver::OnConversationGroupCreated(const std::string& group_name,
                                                   const ConversationList& conversations) {
  PostGroupConversations(@selector(onConversationGroupCreated:conversationList:), group_name, conversations);
}

void KEVEngineObserver::OnConversationGroupDeleted(const std::string& group_name) {
  KEVScopedPool pool;
  KEVRetained<NSString*> name([KEVConvert convertToOCString:group_name]);
  DispatchToMainQueue(^{
    for (id listener in [conversation_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onConversationGroupDeleted:)]) {
        [listener onConversationGroupDeleted:name.get()];
      }
    }
  });
}

void KEVEngineObserver::OnConversationGroupNameChanged(const std::string& old_name, const std::string& new_name) {
  KEVScopedPool pool;
  KEVRetained<NSString*> old_text([KEVConvert convertToOCString:old_name]);
  KEVRetained<NSString*> new_text([KEVConvert convertToOCString:new_name]);
  DispatchToMainQueue(^{
    for (id listener in [conversation_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onConversationGroupNameChanged:newName:)]) {
        [listener onConversationGroupNameChanged:old_text.get() newName:new_text.get()];
      }
    }
  });
}

void KEVEngineObserver::OnConversationsAddedToGroup(const std::string& group_name,
                                                    const ConversationList& conversations) {
  PostGroupConversations(@selector(onConversationsAddedToGroup:conversationList:), group_name, conversations);
}

void KEVEngineObserver::OnConversationsDeletedFromGroup(const std::string& group_name,
                                                        const ConversationList& conversations) {
  PostGroupConversations(@selector(onConversationsDeletedFromGroup:conversationList:), group_name, conversations);
}

void KEVEngineObserver::OnExperimentalNotify(const std::string& data) {
  // The new order data of the conversation groups goes to the SDK listeners.
  KEVScopedPool pool;
  KEVRetained<NSString*> param([KEVConvert convertToOCString:data]);
  DispatchToMainQueue(^{
    for (id listener in [sdk_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onExperimentalNotify:param:)]) {
        [listener onExperimentalNotify:@"OnConversationGroupOrderDataChanged" param:param.get()];
      }
    }
  });
}
