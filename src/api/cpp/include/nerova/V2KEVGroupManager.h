// V2KEVGroupManager: the groups of the exported C++ interface: creating
// groups, the joined list, reading and searching groups, changing a group's
// profile; group attributes, counters and the online count; members (pages,
// lookups, search, profile changes, muting, invitations, removals, roles,
// marks, owner transfer); join applications; communities and their topics.
// The app takes the one instance from V2KEVManager::GetGroupManager(). Joining,
// quitting and dismissing a group are on V2KEVManager.
//
// Threads: every method may be called on any thread and returns at once.
// Results reach the callback on the main queue, never inside the call; an
// argument error found by the manager itself is reported at once, on the
// calling thread, with code 6017 and the text named below. A null callback
// receives nothing. Errors of the engine (6013 before InitSDK, 6014 before
// login, the group module's own refusals, the server's codes) reach OnError
// unchanged. A batch on several users or topics succeeds with one result per
// item; a failed item shows only in its own entry.
//
// Ownership: the manager lives until the process ends; callbacks stay the
// app's (see V2KEVCallback.h for their lifetime rules).
#ifndef NEROVA_V2KEV_GROUP_MANAGER_H_
#define NEROVA_V2KEV_GROUP_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVGroup.h"
#include "nerova/V2KEVString.h"

class NEROVA_API V2KEVGroupManager {
 public:
  virtual ~V2KEVGroupManager() = default;

  // ---- Groups ----

  // Creates a group of info.groupType ("Work", "Public", "Meeting",
  // "AVChatRoom", "Community") with the members named; answers the new
  // group's ID (the server's when info.groupID is empty). Reads the name,
  // type, topic flag, ID, avatar, introduction, notice, custom info and
  // (except for "Private") the two add options. 6017 "groupName is empty",
  // then "groupType is empty".
  virtual void CreateGroup(const V2KEVGroupInfo& info, const NQV2KEVCreateGroupMemberInfoVector& memberList,
                           V2KEVValueCallback<V2KEVString>* callback) = 0;
  virtual void GetJoinedGroupList(V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) = 0;
  // One result per ID, in the server's order; a group that could not be read
  // keeps its place with its own code. 6017 "groupIDList is empty".
  virtual void GetGroupsInfo(const NQV2KEVStringVector& groupIDList,
                             V2KEVValueCallback<NQV2KEVGroupInfoResultVector>* callback) = 0;
  // Among the joined groups. 6017 "keywordList is invalid" for no keyword or
  // more than five.
  virtual void SearchGroups(const V2KEVGroupSearchParam& searchParam,
                            V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) = 0;
  // Sends exactly the fields whose V2KEVGroupInfoModifyFlag bits are set in
  // info.modifyFlag. 6017 "groupID is empty", then "modifyFlag must be set".
  virtual void SetGroupInfo(const V2KEVGroupInfo& info, V2KEVCallback* callback) = 0;

  // ---- Attributes, counters and the online count ----
  // Each: 6017 "groupID is empty" first.

  // 6017 "attributes is empty" for an empty map.
  virtual void InitGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringToV2KEVStringMap& attributes,
                                   V2KEVCallback* callback) = 0;
  virtual void SetGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringToV2KEVStringMap& attributes,
                                  V2KEVCallback* callback) = 0;
  // An empty key list is passed on.
  virtual void DeleteGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                                     V2KEVCallback* callback) = 0;
  virtual void GetGroupAttributes(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                                  V2KEVValueCallback<NQV2KEVStringToV2KEVStringMap>* callback) = 0;
  virtual void GetGroupOnlineMemberCount(const V2KEVString& groupID, V2KEVValueCallback<uint32_t>* callback) = 0;
  // The counter operations answer the counters as the server holds them
  // afterwards. 6017 "counters is empty" for an empty map.
  virtual void SetGroupCounters(const V2KEVString& groupID, const NQV2KEVStringToint64_tMap& counters,
                                V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) = 0;
  // Each distinct key is asked once.
  virtual void GetGroupCounters(const V2KEVString& groupID, const NQV2KEVStringVector& keys,
                                V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) = 0;
  // 6017 "key is empty"; |value| is sent as it is (0 and negative included).
  virtual void IncreaseGroupCounter(const V2KEVString& groupID, const V2KEVString& key, int64_t value,
                                    V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) = 0;
  virtual void DecreaseGroupCounter(const V2KEVString& groupID, const V2KEVString& key, int64_t value,
                                    V2KEVValueCallback<NQV2KEVStringToint64_tMap>* callback) = 0;

  // ---- Members ----
  // Each with a group ID: 6017 "groupID is empty" first.

  // One page; pass the result's nextSequence as |nextSeq| for the next one
  // (0 for the first). |filter| 0, 1, 2 become the server's 1, 2, 3; other
  // values are passed on as they are.
  virtual void GetGroupMemberList(const V2KEVString& groupID, uint32_t filter, uint64_t nextSeq,
                                  V2KEVValueCallback<V2KEVGroupMemberInfoResult>* callback) = 0;
  // 6017 "memberList is empty".
  virtual void GetGroupMembersInfo(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                                   V2KEVValueCallback<NQV2KEVGroupMemberFullInfoVector>* callback) = 0;
  // Members by group ID; a group without a match is absent. 6017
  // "keywordList is empty".
  virtual void SearchGroupMembers(const V2KEVGroupMemberSearchParam& searchParam,
                                  V2KEVValueCallback<NQV2KEVStringToV2KEVGroupMemberFullInfoVectorMap>* callback) = 0;
  // Sends the fields whose V2KEVGroupMemberFullInfoModifyFlag bits are set
  // in info.modifyFlag, for the member info.userID. 6017 "modifyFlag must be
  // set".
  virtual void SetGroupMemberInfo(const V2KEVString& groupID, const V2KEVGroupMemberFullInfo& info,
                                  V2KEVCallback* callback) = 0;
  // Mutes for |seconds| (0 lifts the mute). 6017 "userID is empty".
  virtual void MuteGroupMember(const V2KEVString& groupID, const V2KEVString& userID, uint32_t seconds,
                               V2KEVCallback* callback) = 0;
  // One result per user. 6017 "userList is empty".
  virtual void InviteUserToGroup(const V2KEVString& groupID, const NQV2KEVStringVector& userList,
                                 V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>* callback) = 0;
  // Removes the members and bars them from rejoining for |duration|
  // seconds. One result per user. 6017 "memberList is empty".
  virtual void KickGroupMember(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                               const V2KEVString& reason, uint32_t duration,
                               V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>* callback) = 0;
  // |role| a V2KEVGroupMemberRole number, sent as it is. 6017 "userID is
  // empty".
  virtual void SetGroupMemberRole(const V2KEVString& groupID, const V2KEVString& userID, uint32_t role,
                                  V2KEVCallback* callback) = 0;
  // 6017 "memberList is empty".
  virtual void MarkGroupMemberList(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                                   uint32_t markType, bool enableMark, V2KEVCallback* callback) = 0;
  // 6017 "userID is empty".
  virtual void TransferGroupOwner(const V2KEVString& groupID, const V2KEVString& userID,
                                  V2KEVCallback* callback) = 0;
  // Removes the members. One result per user. 6017 "memberList is empty".
  virtual void KickGroupMember(const V2KEVString& groupID, const NQV2KEVStringVector& memberList,
                               const V2KEVString& reason,
                               V2KEVValueCallback<NQV2KEVGroupMemberOperationResultVector>* callback) = 0;

  // ---- Applications ----

  virtual void GetGroupApplicationList(V2KEVValueCallback<V2KEVGroupApplicationResult>* callback) = 0;
  // Answers |application| (as the system delivered it, whatever its fields
  // say since) with |reason|.
  virtual void AcceptGroupApplication(const V2KEVGroupApplication& application, const V2KEVString& reason,
                                      V2KEVCallback* callback) = 0;
  virtual void RefuseGroupApplication(const V2KEVGroupApplication& application, const V2KEVString& reason,
                                      V2KEVCallback* callback) = 0;
  // Marks every application read as of now.
  virtual void SetGroupApplicationRead(V2KEVCallback* callback) = 0;

  // ---- Communities and topics ----
  // Each with a community ID: 6017 "groupID is empty" first.

  virtual void GetJoinedCommunityList(V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) = 0;
  // Answers the new topic's ID as the server gives it.
  virtual void CreateTopicInCommunity(const V2KEVString& groupID, const V2KEVTopicInfo& topicInfo,
                                      V2KEVValueCallback<V2KEVString>* callback) = 0;
  // One result per topic. 6017 "topicIDList is empty".
  virtual void DeleteTopicFromCommunity(const V2KEVString& groupID, const NQV2KEVStringVector& topicIDList,
                                        V2KEVValueCallback<NQV2KEVTopicOperationResultVector>* callback) = 0;
  // Sends the fields whose bits are set in topicInfo.modifyFlag (0 is sent
  // too), then sets the topic conversation's draft to topicInfo.draftText;
  // the callback reports the topic change only. 6017 "topicInfo.topicID is
  // empty".
  virtual void SetTopicInfo(const V2KEVTopicInfo& topicInfo, V2KEVCallback* callback) = 0;
  // An empty topicIDList is passed on.
  virtual void GetTopicInfoList(const V2KEVString& groupID, const NQV2KEVStringVector& topicIDList,
                                V2KEVValueCallback<NQV2KEVTopicInfoResultVector>* callback) = 0;
};

#endif  // NEROVA_V2KEV_GROUP_MANAGER_H_
