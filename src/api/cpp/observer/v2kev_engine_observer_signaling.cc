// V2KEVEngineObserver: the signaling events, for the signaling listeners.
// Each event posts one closure with its converted arguments.
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/observer/v2kev_engine_observer.h"

// Turns each signaling event, given in standard strings and vectors, into the
// V2KEVSignalingListener call of the same name. Every method takes one path: it converts its
// arguments in a lambda's capture list, then hands PostToListeners the signaling_listeners_ member
// and that lambda, which makes the call on the listener it is given. No lambda captures a
// reference to the event's parameters, so the caller's strings need not outlive the event for the
// closure's sake.
void V2KEVEngineObserver::OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter,
                                                 const std::string& group_id,
                                                 const std::vector<std::string>& invitees,
                                                 const std::string& data) {
  // The captures are built while the call's arguments are evaluated, so conversion runs once per
  // event on the calling thread, however many listeners there are.
  PostToListeners<V2KEVSignalingListener>(
      &V2KEVEngineObserver::signaling_listeners_,
      [id = ConvertToV2KEVString(invite_id), from = ConvertToV2KEVString(inviter),
       group = ConvertToV2KEVString(group_id), list = ConvertToNQV2KEVStringVector(invitees),
       text = ConvertToV2KEVString(data)](V2KEVSignalingListener* l) {
        // The lambda is not mutable, so its captures are const here and one listener cannot change
        // what another receives.
        l->OnReceiveNewInvitation(id, from, group, list, text);
      });
}

void V2KEVEngineObserver::OnInviteeAccepted(const std::string& invite_id, const std::string& invitee,
                                            const std::string& data) {
  // Here who is the invitee that answered, not the inviter.
  PostToListeners<V2KEVSignalingListener>(
      &V2KEVEngineObserver::signaling_listeners_,
      [id = ConvertToV2KEVString(invite_id), who = ConvertToV2KEVString(invitee),
       text = ConvertToV2KEVString(data)](V2KEVSignalingListener* l) { l->OnInviteeAccepted(id, who, text); });
}

void V2KEVEngineObserver::OnInviteeRejected(const std::string& invite_id, const std::string& invitee,
                                            const std::string& data) {
  PostToListeners<V2KEVSignalingListener>(
      &V2KEVEngineObserver::signaling_listeners_,
      [id = ConvertToV2KEVString(invite_id), who = ConvertToV2KEVString(invitee),
       text = ConvertToV2KEVString(data)](V2KEVSignalingListener* l) { l->OnInviteeRejected(id, who, text); });
}

void V2KEVEngineObserver::OnInvitationCancelled(const std::string& invite_id, const std::string& inviter,
                                                const std::string& data) {
  // Here who holds the inviter, unlike the accepted and rejected events, where the same capture
  // name holds the invitee.
  PostToListeners<V2KEVSignalingListener>(
      &V2KEVEngineObserver::signaling_listeners_,
      [id = ConvertToV2KEVString(invite_id), who = ConvertToV2KEVString(inviter),
       text = ConvertToV2KEVString(data)](V2KEVSignalingListener* l) { l->OnInvitationCancelled(id, who, text); });
}

void V2KEVEngineObserver::OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) {
  // The invitees travel as one list in one call, so three timed-out invitees give a listener one
  // event, not three.
  PostToListeners<V2KEVSignalingListener>(
      &V2KEVEngineObserver::signaling_listeners_,
      [id = ConvertToV2KEVString(invite_id), list = ConvertToNQV2KEVStringVector(invitees)](
          V2KEVSignalingListener* l) { l->OnInvitationTimeout(id, list); });
}

void V2KEVEngineObserver::OnInvitationModified(const std::string& invite_id, const std::string& data) {
  // Only the ID and the new data are passed on; the event does not say who made the change.
  PostToListeners<V2KEVSignalingListener>(
      &V2KEVEngineObserver::signaling_listeners_,
      [id = ConvertToV2KEVString(invite_id), text = ConvertToV2KEVString(data)](V2KEVSignalingListener* l) {
        l->OnInvitationModified(id, text);
      });
}
