// The group events of KEVEngineObserver: each is converted on the engine's
// thread and posted as one block that calls the group listeners on the main
// queue. Member lists go to each listener as its own copy, so a listener
// that keeps or edits its array cannot change what the next one sees.
#include "api/objc/KEVEngineObserver.h"

#include <objc/runtime.h>

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/KEVWeakTable.h"
#include "api/objc/convert/KEVConvert+Element.h"
#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/listener/V2KEVGroupListener.h"
#include "api/objc/value/V2KEVGroupChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"
#include "api/objc/value/V2KEVTopicInfo.h"

namespace {

V2KEVGroupMemberInfo* MemberView(const im::GroupMemberInfo& member) {
  return [[[V2KEVGroupMemberInfo alloc] initWithGroupMemberInfo:[KEVConvert convertToOCGroupMemberInfo:member]]
      autorelease];
}

NSMutableArray* MemberViews(const std::vector<im::GroupMemberInfo>& members) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:members.size()];
  for (const im::GroupMemberInfo& member : members) [views addObject:MemberView(member)];
  return views;
}

}  // namespace

void KEVEngineObserver::PostGroupMembers(SEL selector, const std::string& group_id, const im::GroupMemberInfo* op_user,
                                         const std::vector<im::GroupMemberInfo>& members) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  KEVRetained<V2KEVGroupMemberInfo*> op(op_user != nullptr ? MemberView(*op_user) : nil);
  KEVRetained<NSMutableArray*> views(MemberViews(members));
  const bool with_operator = op_user != nullptr;
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if (![listener respondsToSelector:selector]) continue;
      NSArray* copy = [views.get() copy];
      if (!with_operator) {
        [listener performSelector:selector withObject:group.get() withObject:copy];
      } else if (sel_isEqual(selector, @selector(onMemberInvited:opUser:memberList:))) {
        [listener onMemberInvited:group.get() opUser:op.get() memberList:copy];
      } else if (sel_isEqual(selector, @selector(onMemberKicked:opUser:memberList:))) {
        [listener onMemberKicked:group.get() opUser:op.get() memberList:copy];
      } else if (sel_isEqual(selector, @selector(onGrantAdministrator:opUser:memberList:))) {
        [listener onGrantAdministrator:group.get() opUser:op.get() memberList:copy];
      } else if (sel_isEqual(selector, @selector(onRevokeAdministrator:opUser:memberList:))) {
        [listener onRevokeAdministrator:group.get() opUser:op.get() memberList:copy];
      }
      [copy release];
    }
  });
}

void KEVEngineObserver::PostGroupEvent(SEL selector, const std::string& group_id, id object) {
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  KEVRetained<id> held(object);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if ([listener respondsToSelector:selector]) {
        [listener performSelector:selector withObject:group.get() withObject:held.get()];
      }
    }
  });
}

void KEVEngineObserver::OnMemberEnter(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members) {
  PostGroupMembers(@selector(onMemberEnter:memberList:), group_id, nullptr, members);
}

void KEVEngineObserver::OnMemberLeave(const std::string& group_id, const im::GroupMemberInfo& member) {
  KEVScopedPool pool;
  PostGroupEvent(@selector(onMemberLeave:member:), group_id, MemberView(member));
}

void KEVEngineObserver::OnMemberInvited(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                        const std::vector<im::GroupMemberInfo>& members) {
  PostGroupMembers(@selector(onMemberInvited:opUser:memberList:), group_id, &op_user, members);
}

void KEVEngineObserver::OnMemberKicked(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                       const std::vector<im::GroupMemberInfo>& members) {
  PostGroupMembers(@selector(onMemberKicked:opUser:memberList:), group_id, &op_user, members);
}

void KEVEngineObserver::OnGroupInfoChanged(const std::string& group_id,
                                           const std::vector<im::GroupInfoChangeItem>& changes) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:changes.size()];
  for (const im::GroupInfoChangeItem& change : changes) {
    [views addObject:[[[V2KEVGroupChangeInfo alloc]
                         initWithGroupChangeInfo:[KEVConvert convertToOCGroupChangeInfo:change]] autorelease]];
  }
  KEVRetained<NSMutableArray*> held(views);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onGroupInfoChanged:changeInfoList:)]) continue;
      NSArray* copy = [held.get() copy];
      [listener onGroupInfoChanged:group.get() changeInfoList:copy];
      [copy release];
    }
  });
}

void KEVEngineObserver::OnGroupAttributeChanged(const std::string& group_id,
                                                const std::map<std::string, std::string>& attributes,
                                                const std::set<std::string>&, const std::set<std::string>&) {
  KEVScopedPool pool;
  NSMutableDictionary* map = [NSMutableDictionary dictionaryWithCapacity:attributes.size()];
  for (const auto& [key, value] : attributes) {
    NSString* name = [KEVConvert convertToOCString:key];
    if (name == nil) continue;
    NSString* text = [KEVConvert convertToOCString:value];
    [map setObject:text != nil ? text : @"" forKey:name];
  }
  PostGroupEvent(@selector(onGroupAttributeChanged:attributes:), group_id, map);
}

void KEVEngineObserver::OnMemberInfoChanged(const std::string& group_id,
                                            const std::vector<im::GroupMemberInfoChangeItem>& changes) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:changes.size()];
  for (const im::GroupMemberInfoChangeItem& change : changes) {
    [views addObject:[[[V2KEVGroupMemberChangeInfo alloc]
                         initWithGroupMemberChangeInfo:[KEVConvert convertToOCGroupMemberChangeInfo:change]]
                         autorelease]];
  }
  KEVRetained<NSMutableArray*> held(views);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onMemberInfoChanged:changeInfoList:)]) continue;
      NSArray* copy = [held.get() copy];
      [listener onMemberInfoChanged:group.get() changeInfoList:copy];
      [copy release];
    }
  });
}

void KEVEngineObserver::OnReceiveJoinApplication(const std::string& group_id, const im::GroupMemberInfo& applicant,
                                                 const std::string& reason) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  KEVRetained<V2KEVGroupMemberInfo*> member(MemberView(applicant));
  KEVRetained<NSString*> text([KEVConvert convertToOCString:reason]);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onReceiveJoinApplication:member:opReason:)]) {
        [listener onReceiveJoinApplication:group.get() member:member.get() opReason:text.get()];
      }
    }
  });
}

void KEVEngineObserver::OnApplicationProcessed(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                               uint32_t& result, const std::string& reason) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  KEVRetained<V2KEVGroupMemberInfo*> op(MemberView(op_user));
  KEVRetained<NSString*> text([KEVConvert convertToOCString:reason]);
  const BOOL agreed = result == 1 ? YES : NO;
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onApplicationProcessed:opUser:opResult:opReason:)]) {
        [listener onApplicationProcessed:group.get() opUser:op.get() opResult:agreed opReason:text.get()];
      }
    }
  });
}

void KEVEngineObserver::OnReceiveGroupApplication(int32_t type, const std::string& group_id,
                                                  const im::GroupMemberInfo&,
                                                  const std::vector<im::GroupMemberInfo>& members,
                                                  const std::string& reason) {
  // Only the invitations that wait for an administrator reach the app, as
  // one join application per invitee.
  if (type != 3) return;
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  KEVRetained<NSMutableArray*> views(MemberViews(members));
  KEVRetained<NSString*> text([KEVConvert convertToOCString:reason]);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onReceiveJoinApplication:member:opReason:)]) continue;
      for (V2KEVGroupMemberInfo* member in views.get()) {
        [listener onReceiveJoinApplication:group.get() member:member opReason:text.get()];
      }
    }
  });
}

void KEVEngineObserver::OnGroupReservedNotice(const std::string&, const im::GroupMemberInfo&,
                                              const std::vector<im::GroupMemberInfo>&, const std::string&) {}

void KEVEngineObserver::OnGrantAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                             const std::vector<im::GroupMemberInfo>& members) {
  PostGroupMembers(@selector(onGrantAdministrator:opUser:memberList:), group_id, &op_user, members);
}

void KEVEngineObserver::OnRevokeAdministrator(const std::string& group_id, const im::GroupMemberInfo& op_user,
                                              const std::vector<im::GroupMemberInfo>& members) {
  PostGroupMembers(@selector(onRevokeAdministrator:opUser:memberList:), group_id, &op_user, members);
}

void KEVEngineObserver::OnGroupCreated(const std::string& group_id) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onGroupCreated:)]) [listener onGroupCreated:group.get()];
    }
  });
}

void KEVEngineObserver::OnQuitFromGroup(const std::string& group_id) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onQuitFromGroup:)]) [listener onQuitFromGroup:group.get()];
    }
  });
}

void KEVEngineObserver::OnGroupDismissed(const std::string& group_id, const im::GroupMemberInfo& op_user) {
  KEVScopedPool pool;
  PostGroupEvent(@selector(onGroupDismissed:opUser:), group_id, MemberView(op_user));
}

void KEVEngineObserver::OnGroupRecycled(const std::string& group_id, const im::GroupMemberInfo& op_user) {
  KEVScopedPool pool;
  PostGroupEvent(@selector(onGroupRecycled:opUser:), group_id, MemberView(op_user));
}

void KEVEngineObserver::OnReceiveRESTCustomData(const std::string& group_id, const std::string& custom_data) {
  KEVScopedPool pool;
  PostGroupEvent(@selector(onReceiveRESTCustomData:data:), group_id, [KEVConvert convertToOCData:custom_data]);
}

void KEVEngineObserver::OnGroupMessageNotice(std::unique_ptr<im::Message>) {}

void KEVEngineObserver::OnTopicCreated(const std::string& group_id, const std::string& topic_id) {
  KEVScopedPool pool;
  PostGroupEvent(@selector(onTopicCreated:topicID:), group_id, [KEVConvert convertToOCString:topic_id]);
}

void KEVEngineObserver::OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) {
  KEVScopedPool pool;
  NSMutableArray* ids = [NSMutableArray arrayWithCapacity:topic_ids.size()];
  for (const std::string& topic_id : topic_ids) {
    if (!topic_id.empty()) [ids addObject:[KEVConvert convertToOCString:topic_id]];
  }
  PostGroupEvent(@selector(onTopicDeleted:topicIDList:), group_id, ids);
}

void KEVEngineObserver::OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) {
  KEVScopedPool pool;
  PostGroupEvent(@selector(onTopicChanged:topicInfo:), group_id,
                 [[[V2KEVTopicInfo alloc] initWithTopicInfo:[KEVConvert convertToOCTopicInfo:topic_info]] autorelease]);
}

void KEVEngineObserver::OnGroupCounterChanged(const std::string& group_id,
                                              const std::map<std::string, int64_t>& counters) {
  KEVScopedPool pool;
  KEVRetained<NSString*> group([KEVConvert convertToOCString:group_id]);
  NSMutableDictionary* values = [NSMutableDictionary dictionaryWithCapacity:counters.size()];
  for (const auto& [key, value] : counters) {
    NSString* name = [KEVConvert convertToOCString:key];
    if (name != nil) [values setObject:[NSNumber numberWithLongLong:value] forKey:name];
  }
  KEVRetained<NSMutableDictionary*> held(values);
  DispatchToMainQueue(^{
    for (id listener in [group_listeners_ allObjects]) {
      if (![listener respondsToSelector:@selector(onGroupCounterChanged:key:newValue:)]) continue;
      [held.get() enumerateKeysAndObjectsUsingBlock:^(id key, id number, BOOL*) {
        [listener onGroupCounterChanged:group.get() key:key newValue:[number longLongValue]];
      }];
    }
  });
}

void KEVEngineObserver::OnGroupCounterDeleted(const std::string&, const std::set<std::string>&) {}
