/*
 * Carries signaling calls from the C++ interface to the engine and back. A request has its
 * arguments converted to engine types and goes to the im::IMEngine instance; its outcome returns
 * through the PlainAnswer built around the app's callback. Listener changes go instead to the
 * engine observer, which holds the listener set, and the presence observer is then told whether
 * listeners remain. The two paths share nothing here, so a request does not check for a registered
 * listener.
 */
#include "api/cpp/manager/v2kev_signaling_manager_impl.h"

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/signaling_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/engine/im_engine.h"

namespace {

constexpr char kSignalingManagerImplFile[] = "V2KEVSignalingManagerImpl.cpp";

}  // namespace

// Stored as a weak pointer, so this manager does not prolong the observer's life and must lock it
// before each use.
V2KEVSignalingManagerImpl::V2KEVSignalingManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer)
    : observer_(observer) {}

V2KEVSignalingManagerImpl::~V2KEVSignalingManagerImpl() = default;

void V2KEVSignalingManagerImpl::SetSignalingPresenceObserver(SignalingPresenceObserver* observer) {
  presence_observer_ = observer;
}

void V2KEVSignalingManagerImpl::AddSignalingListener(V2KEVSignalingListener* listener) {
  // The locked pointer keeps the observer alive until the method returns. If it is already gone,
  // nothing is registered and the presence observer is not told.
  auto observer = observer_.lock();
  if (!observer) return;
  observer->AddSignalingListener(listener);
  // Reported after the set has changed, and without asking it, because a listener has just gone
  // in.
  if (presence_observer_ != nullptr) presence_observer_->UpdateSignalingEnabled(true);
}

void V2KEVSignalingManagerImpl::RemoveSignalingListener(V2KEVSignalingListener* listener) {
  auto observer = observer_.lock();
  if (!observer) return;
  observer->RemoveSignalingListener(listener);
  // Asks the set, since other listeners may remain. With A and B registered, removing A reports
  // true and removing B reports false. A listener added twice is one entry, so one removal takes
  // it out.
  if (presence_observer_ != nullptr) presence_observer_->UpdateSignalingEnabled(observer->HasSignalingListener());
}

V2KEVString V2KEVSignalingManagerImpl::Invite(const V2KEVString& invitee, const V2KEVString& data,
                                              bool onlineUserOnly, const V2KEVOfflinePushInfo& offlinePushInfo,
                                              int timeout, V2KEVCallback* callback) {
  // The returned string comes from the engine call itself; the outcome goes separately to the
  // callback. The timeout is passed on unchanged.
  return ConvertToV2KEVString(im::IMEngine::GetInstance()->Invite(
      ConvertToStdString(invitee), ConvertToStdString(data), onlineUserOnly,
      ConvertToIMMessageOfflinePushInfo(offlinePushInfo), timeout, v2kev::PlainAnswer(kSignalingManagerImplFile, callback)));
}

V2KEVString V2KEVSignalingManagerImpl::InviteInGroup(const V2KEVString& groupID,
                                                     const NQV2KEVStringVector& inviteeList,
                                                     const V2KEVString& data, bool onlineUserOnly, int timeout,
                                                     V2KEVCallback* callback) {
  return ConvertToV2KEVString(im::IMEngine::GetInstance()->InviteInGroup(
      ConvertToStdString(groupID), ConvertToStdStringVector(inviteeList), ConvertToStdString(data), onlineUserOnly,
      timeout, v2kev::PlainAnswer(kSignalingManagerImplFile, callback)));
}

void V2KEVSignalingManagerImpl::Cancel(const V2KEVString& inviteID, const V2KEVString& data,
                                       V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->Cancel(ConvertToStdString(inviteID), ConvertToStdString(data),
                                      v2kev::PlainAnswer(kSignalingManagerImplFile, callback));
}

void V2KEVSignalingManagerImpl::Accept(const V2KEVString& inviteID, const V2KEVString& data,
                                       V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->Accept(ConvertToStdString(inviteID), ConvertToStdString(data),
                                      v2kev::PlainAnswer(kSignalingManagerImplFile, callback));
}

void V2KEVSignalingManagerImpl::Reject(const V2KEVString& inviteID, const V2KEVString& data,
                                       V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->Reject(ConvertToStdString(inviteID), ConvertToStdString(data),
                                      v2kev::PlainAnswer(kSignalingManagerImplFile, callback));
}

V2KEVSignalingInfo V2KEVSignalingManagerImpl::GetSignalingInfo(const V2KEVMessage& message) {
  // Answers in the call itself, with no callback: the message is converted to the engine's form
  // and the result converted back.
  return ConvertToV2KEVSignalingInfo(im::IMEngine::GetInstance()->GetSignalingInfo(ConvertToIMMessage(message)));
}

void V2KEVSignalingManagerImpl::AddInvitedSignaling(const V2KEVSignalingInfo& info, V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->AddInvitedSignaling(ConvertToIMSignalingInfo(info),
                                                   v2kev::PlainAnswer(kSignalingManagerImplFile, callback));
}

void V2KEVSignalingManagerImpl::ModifyInvitation(const V2KEVString& inviteID, const V2KEVString& data,
                                                 V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->ModifyInvitation(ConvertToStdString(inviteID), ConvertToStdString(data),
                                                v2kev::PlainAnswer(kSignalingManagerImplFile, callback));
}
