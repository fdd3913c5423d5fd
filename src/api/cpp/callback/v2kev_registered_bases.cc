// The listener and callback bases register themselves with the callback
// registry for their whole lifetime. A copy is a new object with a
// registration of its own.
#include "api/cpp/callback/kev_callback_checker.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVListener.h"

// Ties the registry entry of each listener or callback base to the lifetime of the object itself:
// constructors enter |this|, destructors remove it. The entry's key is the address of the base
// subobject, so a pointer later used to look up the token must convert to that same address, or no
// registration is found. A destructor here can block, because MarkDead waits while another thread
// is inside a handler of the object; on the handler's own thread it goes straight on. Code that
// destroys such an object must therefore not hold a lock that the running handler needs.
V2KEVBaseCallback::V2KEVBaseCallback() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVBaseCallback::V2KEVBaseCallback(const V2KEVBaseCallback&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVBaseCallback::~V2KEVBaseCallback() { KEVCallbackChecker::GetInstance()->MarkDead(this); }
// These three destructors do no registry work of their own; the entry made by V2KEVBaseCallback is
// removed in that class's destructor.
V2KEVCallback::~V2KEVCallback() = default;
V2KEVSendCallback::~V2KEVSendCallback() = default;
V2KEVDownloadCallback::~V2KEVDownloadCallback() = default;

V2KEVSDKListener::V2KEVSDKListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
// The source is left unnamed because nothing is taken from it: the copy gets a fresh token, and
// results captured for the source are not delivered to the copy.
V2KEVSDKListener::V2KEVSDKListener(const V2KEVSDKListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVSDKListener::~V2KEVSDKListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVLogListener::V2KEVLogListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVLogListener::V2KEVLogListener(const V2KEVLogListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVLogListener::~V2KEVLogListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVSimpleMsgListener::V2KEVSimpleMsgListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVSimpleMsgListener::V2KEVSimpleMsgListener(const V2KEVSimpleMsgListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVSimpleMsgListener::~V2KEVSimpleMsgListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVAdvancedMsgListener::V2KEVAdvancedMsgListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
// Without a user-written copy constructor the compiler's own would skip MarkAlive, and guarded
// calls to the copy would be dropped as if it had been destroyed.
V2KEVAdvancedMsgListener::V2KEVAdvancedMsgListener(const V2KEVAdvancedMsgListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVAdvancedMsgListener::~V2KEVAdvancedMsgListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVGroupListener::V2KEVGroupListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVGroupListener::V2KEVGroupListener(const V2KEVGroupListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVGroupListener::~V2KEVGroupListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVFriendshipListener::V2KEVFriendshipListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVFriendshipListener::V2KEVFriendshipListener(const V2KEVFriendshipListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVFriendshipListener::~V2KEVFriendshipListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVSignalingListener::V2KEVSignalingListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVSignalingListener::V2KEVSignalingListener(const V2KEVSignalingListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVSignalingListener::~V2KEVSignalingListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }

V2KEVExperimentalListener::V2KEVExperimentalListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVExperimentalListener::V2KEVExperimentalListener(const V2KEVExperimentalListener&) { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVExperimentalListener::~V2KEVExperimentalListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }
