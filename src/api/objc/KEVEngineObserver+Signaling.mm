// KEVEngineObserver's signaling events: converted on the engine's thread,
// delivered to the signaling listeners on the main queue (see
// KEVEngineObserver.h). Texts are converted once and shared; each listener
// gets its own copy of an invitee list, without empty IDs.
#include "api/objc/KEVEngineObserver.h"

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/KEVWeakTable.h"
#include "api/objc/listener/V2KEVSignalingListener.h"

namespace {

NSMutableArray* Invitees(const std::vector<std::string>& invitees) {
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:invitees.size()];
  for (const std::string& invitee : invitees) {
    if (!invitee.empty()) [list addObject:[KEVConvert convertToOCString:invitee]];
  }
  return list;
}

}  // namespace

void KEVEngineObserver::PostSignalingStep(SEL selector, const std::string& invite_id, const std::string& who,
                                          const std::string& data) {
  KEVRetained<NSString*> id_text([KEVConvert convertToOCString:invite_id]);
  KEVRetained<NSString*> who_text([KEVConvert convertToOCString:who]);
  KEVRetained<NSString*> data_text([KEVConvert convertToOCString:data]);
  DispatchToMainQueue(^{
    for (id listener in [signaling_listeners_ allObjects]) {
      if (![listener respondsToSelector:selector]) continue;
      // Three objects: called through the method's own function.
      using Step = void (*)(id, SEL, NSString*, NSString*, NSString*);
      Step step = reinterpret_cast<Step>([listener methodForSelector:selector]);
      step(listener, selector, id_text.get(), who_text.get(), data_text.get());
    }
  });
}

void KEVEngineObserver::OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter,
                                               const std::string& group_id, const std::vector<std::string>& invitees,
                                               const std::string& data) {
  KEVScopedPool pool;
  KEVRetained<NSString*> id_text([KEVConvert convertToOCString:invite_id]);
  KEVRetained<NSString*> inviter_text([KEVConvert convertToOCString:inviter]);
  KEVRetained<NSString*> group_text([KEVConvert convertToOCString:group_id]);
  KEVRetained<NSArray*> list(Invitees(invitees));
  KEVRetained<NSString*> data_text([KEVConvert convertToOCString:data]);
  DispatchToMainQueue(^{
    for (id listener in [signaling_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onReceiveNewInvitation:inviter:groupID:inviteeList:data:)]) continue;
      [(id<V2KEVSignalingListener>)listener onReceiveNewInvitation:id_text.get()
                                                           inviter:inviter_text.get()
                                                           groupID:group_text.get()
                                                       inviteeList:[[list.get() copy] autorelease]
                                                              data:data_text.get()];
    }
  });
}

void KEVEngineObserver::OnInviteeAccepted(const std::string& invite_id, const std::string& invitee,
                                          const std::string& data) {
  KEVScopedPool pool;
  PostSignalingStep(@selector(onInviteeAccepted:invitee:data:), invite_id, invitee, data);
}

void KEVEngineObserver::OnInviteeRejected(const std::string& invite_id, const std::string& invitee,
                                          const std::string& data) {
  KEVScopedPool pool;
  PostSignalingStep(@selector(onInviteeRejected:invitee:data:), invite_id, invitee, data);
}

void KEVEngineObserver::OnInvitationCancelled(const std::string& invite_id, const std::string& inviter,
                                              const std::string& data) {
  KEVScopedPool pool;
  PostSignalingStep(@selector(onInvitationCancelled:inviter:data:), invite_id, inviter, data);
}

void KEVEngineObserver::OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) {
  KEVScopedPool pool;
  KEVRetained<NSString*> id_text([KEVConvert convertToOCString:invite_id]);
  KEVRetained<NSArray*> list(Invitees(invitees));
  DispatchToMainQueue(^{
    for (id listener in [signaling_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onInvitationTimeout:inviteeList:)]) continue;
      [(id<V2KEVSignalingListener>)listener onInvitationTimeout:id_text.get()
                                                    inviteeList:[[list.get() copy] autorelease]];
    }
  });
}

void KEVEngineObserver::OnInvitationModified(const std::string& invite_id, const std::string& data) {
  KEVScopedPool pool;
  KEVRetained<NSString*> id_text([KEVConvert convertToOCString:invite_id]);
  KEVRetained<NSString*> data_text([KEVConvert convertToOCString:data]);
  DispatchToMainQueue(^{
    for (id listener in [signaling_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onInvitationModified:data:)]) continue;
      [(id<V2KEVSignalingListener>)listener onInvitationModified:id_text.get() data:data_text.get()];
    }
  });
}
