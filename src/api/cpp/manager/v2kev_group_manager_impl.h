// V2KEVGroupManagerImpl: the group manager of the C++ interface. It owns no
// group state: each method checks its arguments (logging a failed check and
// reporting it at once with 6017 on the calling thread), turns the interface
// values into engine records, calls one im::IMEngine operation and posts the
// converted answer to the main queue, where the app's callback is called only
// while it still exists. Groups, members and topics live in the engine's
// group module.
//
// The operations live in one file per area: groups (v2kev_group_manager_impl.cc),
// attributes, counters and the online count (_attributes), members
// (_members), applications, communities and topics (_topics).
//
// Threads: methods on any thread; answers are converted on the engine's
// logic thread. Owned by V2KEVManagerImpl; keeps the engine observer weakly
// and never uses it.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_GROUP_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_GROUP_MANAGER_IMPL_H_

#include <memory>
#include <string>
#include <utility>

#include "api/cpp/callback/operation_answer.h"
#include "core/engine/im_engine_callbacks.h"
#include "nerova/V2KEVGroupManager.h"

class V2KEVEngineObserver;

class V2KEVGroupManagerImpl : public V2KEVGroupManager {
 public:
  explicit V2KEVGroupManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer);
  ~V2KEVGroupManagerImpl() override;

  void CreateGroup(const V2KEVGroupInfo& info, const NQV2KEVCreateGroupMemberInfoVector& memberList,
                   V2KEVValueCallback<V2KEVString>* callback) override;
  void GetJoinedGroupList(V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) override;
  void GetGroupsInfo(const NQV2KEVStringVector& groupIDList,
                     V2KEVValueCallback<NQV2KEVGroupInfoResultVector>* callback) override;
  void SearchGroups(const V2KEVGroupSearchParam& searchParam,
                    V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) override;
  void SetGroupInfo(const V2KEVGroupInfo& info, V2KEVCallback* callback) override;

  // v2kev_group_manager_attributes.cc
  void InitGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringToV2KEVStringMap& attributes,
                           V2KEVCallback* callback) override;
  void SetGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringToV2KEVStringMap& attributes,
                          V2KEVCallback* callback) override;
  void DeleteGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                             V2KEVCallback* callback) override;
  void GetGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                          V2KEVValueCallback<NQV2KEVStringToV2KEVStringMap>* callback) override;
  void GetGroupOnlineMemberCount(const V2KEVString& groupID, V2KEVValueCallback<uint32_t>* callback) override;
  void SetGroupCounters(const V2KEVString& groupID, const NQV2KEVStringToint64_tMap& counters,
                        V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) override;
  void GetGroupCounters(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                        V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) override;
  void IncreaseGroupCounter(const V2KEVString& groupID, const V2KEVString& key, int64_t value,
                            V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) override;
  void DecreaseGroupCounter(const V2KEVString& groupID, const V2KEVString& key, int64_t value,
                            V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) override;

  // v2kev_group_manager_members.cc
  void GetGroupMemberList(const V2KEVString& groupID, uint32_t filter, uint64_t nextSeq,
                          V2KEVValueCallback<V2KEVGroupMemberInfoResult>* callback) override;
  void GetGroupMembersInfo(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                           V2KEVValueCallback<NQV2KEVGroupMemberFullInfoVector>* callback) override;
  void SearchGroupMembers(const V2KEVGroupMemberSearchParam& searchParam,
                          V2KEVValueCallback<NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap>* callback) override;
  void SetGroupMemberInfo(const V2KEVString& groupID, const V2KEVGroupMemberFullInfo& info,
                          V2KEVCallback* callback) override;
  void MuteGroupMember(const V2KEVString& groupID, const V2KEVString& userID, uint32_t seconds,
                       V2KEVCallback* callback) override;
  void InviteUserToGroup(const V2KEVString& groupID, const NQV2KEVStringVector& userList,
                         V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>* callback) override;
  void KickGroupMember(const V2KEVString& groupID, const NQV2KEVStringVector& memberList, const V2KEVString& reason,
                       uint32_t duration,
                       V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>* callback) override;
  void SetGroupMemberRole(const V2KEVString& groupID, const V2KEVString& userID, uint32_t role,
                          V2KEVCallback* callback) override;
  void MarkGroupMemberList(const V2KEVString& groupID, const NQV2KEVStringVector& memberList, uint32_t markType,
                           bool enableMark, V2KEVCallback* callback) override;
  void TransferGroupOwner(const V2KEVString& groupID, const V2KEVString& userID, V2KEVCallback* callback) override;
  void KickGroupMember(const V2KEVString& groupID, const NQV2KEVStringVector& memberList, const V2KEVString& reason,
                       V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>* callback) override;

  // v2kev_group_manager_topics.cc
  void GetGroupApplicationList(V2KEVValueCallback<V2KEVGroupApplicationResult>* callback) override;
  void AcceptGroupApplication(const V2KEVGroupApplication& application, const V2KEVString& reason,
                              V2KEVCallback* callback) override;
  void RefuseGroupApplication(const V2KEVGroupApplication& application, const V2KEVString& reason,
                              V2KEVCallback* callback) override;
  void SetGroupApplicationRead(V2KEVCallback* callback) override;
  void GetJoinedCommunityList(V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) override;
  void CreateTopicInCommunity(const V2KEVString& groupID, const V2KEVTopicInfo& topicInfo,
                              V2KEVValueCallback<V2KEVString>* callback) override;
  void DeleteTopicFromCommunity(const V2KEVString& groupID, const NQV2KEVStringVector& topicIDList,
                                V2KEVValueCallback<NQV2KEVTopicOperationResultVector>* callback) override;
  void SetTopicInfo(const V2KEVTopicInfo& topicInfo, V2KEVCallback* callback) override;
  void GetTopicInfoList(const V2KEVString& groupID, const NQV2KEVStringVector& topicIDList,
                        V2KEVValueCallback<NQV2KEVTopicInfoResultVector>* callback) override;

  static constexpr char kFile[] = "V2KEVGroupManagerImpl.cpp";

  // A failed argument check: |text| logged at error level under |function|,
  // then OnError(6017, |text|) at once when there is a callback.
  template <typename Callback>
  static void Reject(const char* function, int line, Callback* callback, const char* text) {
    v2kev::LogError(kFile, function, line, text);
    v2kev::RejectNow(callback, text);
  }

  // The engine answer of an operation with a value: OnError with the
  // engine's code and text, or OnSuccess with |convert| applied to the
  // engine's results, converted where the engine answers.
  template <typename T, typename... EngineResults, typename Convert>
  static im::IMResultCallback<EngineResults...> ValueAnswer(V2KEVValueCallback<T>* callback, Convert convert) {
    auto ref = v2kev::Capture(callback);
    return [ref, convert = std::move(convert)](int32_t code, const std::string& message, EngineResults... results) {
      if (ref.object == nullptr) return;
      if (code != 0) return v2kev::PostError(kFile, ref, code, message);
      v2kev::PostValue(kFile, ref, T(convert(results...)));
    };
  }

 private:
  std::weak_ptr<V2KEVEngineObserver> observer_;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_GROUP_MANAGER_IMPL_H_
