// The conversation listener base registers itself with the callback registry
// for its whole lifetime, as the other listener bases do.
#include "api/cpp/callback/kev_callback_checker.h"
#include "nerova/V2KEVConversationListener.h"

V2KEVConversationListener::V2KEVConversationListener() { KEVCallbackChecker::GetInstance()->MarkAlive(this); }
V2KEVConversationListener::V2KEVConversationListener(const V2KEVConversationListener&) {
  KEVCallbackChecker::GetInstance()->MarkAlive(this);
}
V2KEVConversationListener::~V2KEVConversationListener() { KEVCallbackChecker::GetInstance()->MarkDead(this); }
