// RelationshipService: the test service's side of user profiles and
// friends, keyed by tiny ID as the wire is. It answers:
//
//   "Profile.PortraitGetAll_PB": 1 requester's tiny ID, 2 repeated {1 tiny
//     ID, 2 standard sequence, 3 custom sequence}. Answer: 1001 0; 1 repeated
//     {1 tiny ID, 2 repeated item, 5 standard sequence, 6 custom sequence}
//     for every known user; 3 repeated tiny IDs of unknown users.
//   "Profile.PortraitSet_PB": the requesting user's items (1 tag, 2 number,
//     3 text) replace those tags of its profile; the standard sequence grows.
//   "Sns.FriendGet_PB": the requester's friends in tiny-ID order, a page of
//     page_size() from the start index of field 2; answer 1 repeated {1 tiny
//     ID, 2 repeated item (profile and friend items)}, 2 and 3 the list
//     markers (kFirstMarker, kSecondMarker), 5 1 on the last page, else 6
//     the next start index.
//   "Sns.FriendGetSpecified_PB": one result per known tiny ID of field 2:
//     {1 tiny ID, 2 0, 3 "", 4 relation text, 7 repeated item}.
//   "Sns.FriendUpdate_PB": 2 {1 friend's tiny ID, 2 repeated item}: the
//     friend items of the requester's entry for that friend; answer 1 {1
//     tiny ID, 2 code (kNotFriendCode when no friend), 3 text}.
//   "profile_change.subscribe" / "profile_change.unsubscribe": 1 0.
//   "Sns.FriendAdd_PB": 2 {1 tiny ID, 2 remark, 3 group, 4 source, 5
//     wording}, 3 type word: the requester lists the user ("Add_Type_Both":
//     each lists the other); answer 1 {1 tiny ID, 2 code, 3 text}
//     (kNoSuchUserCode for an unknown user). A user whose profile item
//     "Tag_Profile_IM_AllowType" is "AllowType_Type_NeedConfirm" is not
//     listed: the request waits as an application (kPendingCode).
//   "Sns.FriendResponse_PB": 2 {1 applicant, 4 action}: agree makes the
//     applicant list the requester, agree-and-add both ways, reject nothing.
//   While notices are on (SetNoticesOn), a friend added by "Sns.FriendAdd_PB"
//     or "Sns.FriendResponse_PB" is told to the user whose list grew,
//     through the notice sink: a friendship
//     change (C2C sub-type 32) {1 1 (friends added), 2 {1 repeated tiny ID}}
//     sent by the new friend; an application waiting with a user is told to
//     that user as {1 3 (application added), 4 {1 {1 applicant's tiny ID,
//     2 nick, 3 source, 4 wording, 5 time}}} sent by the applicant.
//   "Sns.FriendDelete_PB": 2 repeated tiny ID, 3 type word: each leaves the
//     requester's list ("Delete_Type_Both": and the requester theirs);
//     kNotFriendCode for a user not listed. While notices are on, each user
//     whose list shrank is told {1 2 (friends deleted), 3 {1 repeated tiny
//     ID}}, sent by the user who left it.
//   While notices are on, the other changes of a user's lists are told to
//     that user the same way (relationship_service_notices.cc): blacklist
//     entries added or deleted {1 5|6, 6|7 {1 repeated tiny ID}} sent by
//     the user named; applications deleted (by "Sns.PendencyDelete_PB" or
//     by a response, which ends the application for both users) {1 4, 5
//     {1 repeated tiny ID}} sent by the other user; the application list
//     read ("Sns.PendencyReport_PB") {1 7} sent by the user itself; friend
//     items changed ("Sns.FriendUpdate_PB") {1 8, 9 {1 {1 friend's tiny
//     ID, 2 repeated item}}} sent by the friend. A profile changed by
//     "Profile.PortraitSet_PB" is told to its user and to every user who
//     lists it as a friend (sub-type 33), and to every user subscribed to
//     its profile ("profile_change.subscribe", sub-type 113), through the
//     system notice sink: {1 1, 2 tiny ID, 3 repeated item} sent by that
//     user. A status changed ("im_open_status.set_custom_status", or
//     SetOnline) is told to the users subscribed to it (sub-type 102,
//     StatusContent), sent by its user. A receive option set by one device
//     ("im_open_msg.set_peer_mute_notifications",
//     "im_msg_db_logic.set_do_not_disturb") is told to the user's other
//     devices (sub-types 98 and 105).
//   "Sns.FriendCheck_PB": 2 repeated tiny ID: 1 repeated {1 tiny ID,
//     2 relation word, 3 code, 4 text}.
//   "Sns.BlackListGet_PB": 2 start index; the requester's blacklist in
//     tiny-ID order, black_page_size() a page: 1 repeated {1 tiny ID}, 2 the
//     next start index (0 on the last page), 3 kSecondMarker.
//   "Sns.BlackListAdd_PB" / "Sns.BlackListDelete_PB": 2 repeated tiny ID;
//     1 repeated {1 tiny ID, 2 code, 3 text}.
//   Friend groups (relationship_service_groups.cc), per requester:
//   "Sns.GroupGet_PB" 4 repeated name (none: all): 1 repeated {1 name,
//     3 repeated tiny ID}. "Sns.GroupAdd_PB" 2 name, 3 repeated tiny ID:
//     the group made with those of them that are friends; 1 repeated {1 tiny
//     ID, 2 code, 3 text}. "Sns.GroupDelete_PB" 2 repeated name.
//     "Sns.GroupUpdate_PB" 2 name, 3 new name, 4 repeated {1 tiny ID,
//     2 "Update_Type_Add"|"Update_Type_Delete"}: 1 repeated {1 tiny ID,
//     3 code, 4 text}.
//   Receive options (relationship_service_options.cc), per requester:
//   "im_open_msg.set_peer_mute_notifications" 2 repeated peer tiny ID,
//     3 server value (0..2): each peer takes it, the list's sequence grows;
//     answer 1 {1 0}. "im_open_msg.get_peer_mute_notifications" 2 the
//     client's sequence: 1 {1 0}, 2 the sequence, and when the client's
//     differs 3 repeated {1 tiny ID, 2 value} for the peers whose value is
//     not 0. "im_msg_db_logic.set_do_not_disturb" 1 start, 2 end,
//     3 repeated, 4 value: kept; answer 1 0. "im_msg_db_logic.get_do_not_disturb":
//     1 0, 3 start, 4 end, 5 repeated, 6 value.
//   Friend applications (relationship_service_applications.cc), per
//   requester, made with AddApplication: "Sns.PendencyGet_PB" 3 start
//     index, 4 page size (at most pendency_page_size()): 1 repeated {1 tiny
//     ID, 2 add time, 3 source, 4 wording, 5 nick, 6 type word}, 2 the next
//     index (0 on the last page), 3 unread count (added after the read
//     time), 4 kSecondMarker. "Sns.PendencyReport_PB" 2 read time.
//     "Sns.PendencyDelete_PB" 2 type word, 3 repeated tiny ID: 1 repeated
//     {1 tiny ID, 2 code (kNoSuchUserCode when none was pending), 3 text}.
//   User status (relationship_service_status.cc): "im_open_status.get_user_status"
//     2 repeated tiny ID: 1 0, 3 repeated {1 tiny ID, 2 type (1 while
//     SetOnline says so, else 2), 3 time, 4 custom status} for known users,
//     4 repeated {1 tiny ID, 2 kNoSuchUserCode, 3 text} for the others.
//     "im_open_status.set_custom_status" 2 text: kept; 1 0.
//     "im_open_status.status_subscribe" / "im_open_status.status_unsubscribe"
//     2 repeated tiny ID (unsubscribe 3 = 1: all): the requester's
//     subscriptions; 1 0.
//
// Items: 1 tag, 2 number, 3 text, 4 repeated text. The requester is always
// the user whose ticket the request carries, whatever field 1 says.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_RELATIONSHIP_SERVICE_H_
#define NEROVA_TESTING_SERVER_RELATIONSHIP_SERVICE_H_

#include <atomic>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class TestService;

class RelationshipService {
 public:
  static constexpr char kGetProfilesCommand[] = "Profile.PortraitGetAll_PB";
  static constexpr char kSetProfileCommand[] = "Profile.PortraitSet_PB";
  static constexpr char kGetFriendListCommand[] = "Sns.FriendGet_PB";
  static constexpr char kGetFriendsInfoCommand[] = "Sns.FriendGetSpecified_PB";
  static constexpr char kSetFriendInfoCommand[] = "Sns.FriendUpdate_PB";
  static constexpr char kSubscribeCommand[] = "profile_change.subscribe";
  static constexpr char kUnsubscribeCommand[] = "profile_change.unsubscribe";
  static constexpr uint64_t kFirstMarker = 7001;
  static constexpr uint64_t kSecondMarker = 7002;
  static constexpr uint32_t kNotFriendCode = 31704;
  static constexpr uint32_t kNoSuchUserCode = 30001;
  // A friend request that waits for the other user's confirmation.
  static constexpr uint32_t kPendingCode = 30539;
  static constexpr char kAddFriendCommand[] = "Sns.FriendAdd_PB";
  static constexpr char kRespondCommand[] = "Sns.FriendResponse_PB";
  static constexpr char kDeleteFriendCommand[] = "Sns.FriendDelete_PB";
  static constexpr char kCheckFriendCommand[] = "Sns.FriendCheck_PB";
  static constexpr char kGetBlackListCommand[] = "Sns.BlackListGet_PB";
  static constexpr char kAddBlackListCommand[] = "Sns.BlackListAdd_PB";
  static constexpr char kDeleteBlackListCommand[] = "Sns.BlackListDelete_PB";
  static constexpr char kGetGroupsCommand[] = "Sns.GroupGet_PB";
  static constexpr char kCreateGroupCommand[] = "Sns.GroupAdd_PB";
  static constexpr char kDeleteGroupCommand[] = "Sns.GroupDelete_PB";
  static constexpr char kUpdateGroupCommand[] = "Sns.GroupUpdate_PB";
  static constexpr char kGetApplicationsCommand[] = "Sns.PendencyGet_PB";
  static constexpr char kReportApplicationsCommand[] = "Sns.PendencyReport_PB";
  static constexpr char kDeleteApplicationsCommand[] = "Sns.PendencyDelete_PB";
  static constexpr char kGetStatusCommand[] = "im_open_status.get_user_status";
  static constexpr char kSetCustomStatusCommand[] = "im_open_status.set_custom_status";
  static constexpr char kSubscribeStatusCommand[] = "im_open_status.status_subscribe";
  static constexpr char kUnsubscribeStatusCommand[] = "im_open_status.status_unsubscribe";
  static constexpr char kGetPeerOptionsCommand[] = "im_open_msg.get_peer_mute_notifications";
  static constexpr char kSetPeerOptionsCommand[] = "im_open_msg.set_peer_mute_notifications";
  static constexpr char kSetAllOptionCommand[] = "im_msg_db_logic.set_do_not_disturb";
  static constexpr char kGetAllOptionCommand[] = "im_msg_db_logic.get_do_not_disturb";

  // One profile or friend field.
  struct Item {
    std::string tag;
    uint32_t type = 2;  // 1 number, 2 text, 3 text list
    uint64_t number = 0;
    std::string text;
    std::vector<std::string> texts;
  };

  explicit RelationshipService(TestService* service);
  RelationshipService(const RelationshipService&) = delete;
  RelationshipService& operator=(const RelationshipService&) = delete;
  ~RelationshipService();

  // Sets a text field of |user_id|'s profile (the standard sequence grows).
  // False for an unknown user.
  bool SetProfileText(const std::string& user_id, const std::string& tag, const std::string& text);
  // Each of the two has the other in its friend list.
  bool MakeFriends(const std::string& a, const std::string& b);
  // |a| has |b| in its friend list (one way).
  bool AddFriend(const std::string& a, const std::string& b);
  // Whether |owner| lists |friend_id|.
  bool IsListed(const std::string& owner, const std::string& friend_id) const;
  // The wordings of the add requests seen, in arrival order.
  std::vector<std::string> add_wordings() const;
  // A friend item of |owner|'s entry for |friend_id| (empty when none).
  std::string FriendText(const std::string& owner, const std::string& friend_id, const std::string& tag) const;
  std::string ProfileText(const std::string& user_id, const std::string& tag) const;

  void SetPageSize(size_t size) { page_size_ = size == 0 ? 1 : size; }
  // Receives each friendship change notice: to whom, from whom, and the
  // system content. Set once, before requests arrive; called on the
  // service's thread, outside the service's lock.
  using NoticeSink = std::function<void(const std::string& to, const std::string& from, const std::string& content)>;
  void SetNoticeSink(NoticeSink sink) { notice_sink_ = std::move(sink); }
  // Receives each other relationship notice as a C2C notice of |sub_type|
  // (33 a friend's or the user's own profile, 113 a subscribed user's
  // profile, 102 a subscribed user's status, 98 and 105 the user's own
  // receive options), as the notice sink does; |except_connection| (0:
  // none) is the device that made the change, which is not told.
  using SystemNoticeSink = std::function<void(const std::string& to, const std::string& from, uint32_t sub_type,
                                              const std::string& content, uint64_t except_connection)>;
  void SetSystemNoticeSink(SystemNoticeSink sink) { system_notice_sink_ = std::move(sink); }
  // A status notice's content: {1 {1 tiny ID, 2 type (1 online, 2
  // offline), 3 time, 4 custom status}}.
  static std::string StatusContent(uint64_t tiny_id, uint32_t type, uint32_t time, const std::string& custom);
  // Receive option contents: the peers' option {1 repeated peer tiny ID,
  // 2 server value}; the global option {1 start, 2 end, 3 repeated, 4
  // server value}.
  static std::string PeerOptionContent(const std::vector<uint64_t>& peers, uint32_t value);
  static std::string AllOptionContent(uint32_t start, uint32_t end, uint32_t repeated, uint32_t value);
  // The notice contents (relationship_service_notices.cc): friendship
  // change |kind| naming |tiny_id| under |field|; the application list read;
  // a friend's changed items; a user's changed profile items. |items| are
  // encoded items {1 tag, 2 number | 3 text | 4 repeated text}.
  static std::string ListChangeContent(uint32_t kind, uint32_t field, uint64_t tiny_id);
  static std::string ApplicationsReadContent();
  static std::string FriendDataContent(uint64_t friend_id, const std::vector<std::string>& items);
  static std::string ProfileChangeContent(uint64_t user, const std::vector<std::string>& items);
  // Off at first, so that tests counting requests see none a notice causes.
  void SetNoticesOn(bool on) { notices_on_ = on; }
  void SetBlackPageSize(size_t size) { black_page_size_ = size == 0 ? 1 : size; }
  // Whether |owner|'s blacklist holds |user_id|.
  bool IsBlacklisted(const std::string& owner, const std::string& user_id) const;
  // The members of |owner|'s friend group |name| (empty when none).
  std::vector<std::string> GroupMembers(const std::string& owner, const std::string& name) const;
  // The (first, page size, second) values of every blacklist request.
  std::vector<std::vector<uint64_t>> black_list_requests() const;
  size_t page_size() const { return page_size_; }
  // The server value (0..2) |owner| keeps for |peer| (0 when none), and a
  // way to set it as if another device had (the sequence grows).
  uint32_t PeerOption(const std::string& owner, const std::string& peer) const;
  void SetPeerOption(const std::string& owner, const std::string& peer, uint32_t value);
  void SetOnline(const std::string& user_id, bool online);
  std::string CustomStatus(const std::string& user_id) const;
  // The users |owner| is subscribed to.
  std::set<std::string> StatusSubscriptions(const std::string& owner) const;
  // The tiny IDs of every status request, in arrival order.
  std::vector<std::vector<uint64_t>> status_requests() const;
  // |from| applies to |to|: |to| sees it coming in, |from| going out.
  bool AddApplication(const std::string& from, const std::string& to, const std::string& wording, uint64_t add_time);
  // The applications |owner| has pending (type 1 in, 2 out), as user IDs.
  std::vector<std::pair<std::string, int>> Applications(const std::string& owner) const;
  uint64_t ApplicationReadTime(const std::string& owner) const;
  void SetPendencyPageSize(size_t size) { pendency_page_size_ = size == 0 ? 1 : size; }
  // The bodies of every set request of the global option, in arrival order.
  std::vector<std::string> all_option_requests() const;
  // Requests of a command seen so far.
  size_t requests(const std::string& command) const;
  // Holds the answers of |command| until it is no longer held (for
  // concurrency tests; releasing sends them in order), and how many are held.
  void Hold(const std::string& command, bool hold);
  size_t held() const;
  // The (start index, first marker, second marker) of every friend-list
  // request, in arrival order.
  std::vector<std::vector<uint64_t>> friend_list_requests() const;
  // The tiny IDs of every friend-information request, in arrival order.
  std::vector<std::vector<uint64_t>> friends_info_requests() const;

 private:
  struct Profile {
    std::map<std::string, Item> items;
    uint64_t standard_sequence = 0;
    uint64_t custom_sequence = 0;
  };
  struct FriendEntry {
    std::map<std::string, Item> items;
  };

  void Register(const char* command, SsoAnswer (RelationshipService::*answer)(const SsoRequest&));
  uint64_t RequesterOf(const SsoRequest& request) const;
  uint64_t TinyOf(const std::string& user_id) const;
  void Count(const std::string& command);
  std::string ItemsOf(uint64_t owner, uint64_t user) const;  // caller holds mu_
  SsoAnswer OnGetProfiles(const SsoRequest& request);
  SsoAnswer OnSetProfile(const SsoRequest& request);
  SsoAnswer OnGetFriendList(const SsoRequest& request);
  SsoAnswer OnGetFriendsInfo(const SsoRequest& request);
  SsoAnswer OnSetFriendInfo(const SsoRequest& request);
  SsoAnswer OnSubscribe(const SsoRequest& request);
  SsoAnswer OnAddFriend(const SsoRequest& request);
  SsoAnswer OnRespond(const SsoRequest& request);
  SsoAnswer OnDeleteFriends(const SsoRequest& request);
  SsoAnswer OnCheckFriends(const SsoRequest& request);
  std::string RelationWord(uint64_t requester, uint64_t other) const;  // caller holds mu_
  SsoAnswer OnGetBlackList(const SsoRequest& request);
  SsoAnswer OnChangeBlackList(const SsoRequest& request, bool add);
  SsoAnswer OnAddBlackList(const SsoRequest& request) { return OnChangeBlackList(request, true); }
  SsoAnswer OnDeleteBlackList(const SsoRequest& request) { return OnChangeBlackList(request, false); }
  SsoAnswer OnGetGroups(const SsoRequest& request);
  SsoAnswer OnCreateGroup(const SsoRequest& request);
  SsoAnswer OnDeleteGroups(const SsoRequest& request);
  SsoAnswer OnUpdateGroup(const SsoRequest& request);
  SsoAnswer OnGetPeerOptions(const SsoRequest& request);
  SsoAnswer OnSetPeerOptions(const SsoRequest& request);
  SsoAnswer OnSetAllOption(const SsoRequest& request);
  SsoAnswer OnGetAllOption(const SsoRequest& request);
  void RegisterOptionCommands();
  SsoAnswer OnGetApplications(const SsoRequest& request);
  SsoAnswer OnReportApplications(const SsoRequest& request);
  SsoAnswer OnDeleteApplications(const SsoRequest& request);
  void RegisterApplicationCommands();
  SsoAnswer OnGetStatus(const SsoRequest& request);
  SsoAnswer OnSetCustomStatus(const SsoRequest& request);
  SsoAnswer OnSubscribeStatus(const SsoRequest& request);
  SsoAnswer OnUnsubscribeStatus(const SsoRequest& request);
  void RegisterStatusCommands();

  TestService* const service_;
  std::atomic<size_t> page_size_{100};
  std::atomic<size_t> black_page_size_{1000};
  // Tells |owner| that |added| joined its friend list (see NoticeSink).
  void NoticeFriendAdded(uint64_t owner, uint64_t added);
  // Tells |owner| that |deleted| left its friend list.
  void NoticeFriendDeleted(uint64_t owner, uint64_t deleted);
  // Tells |owner| that |applicant|'s application waits with it.
  void NoticeApplicationAdded(uint64_t owner, uint64_t applicant, const std::string& source,
                              const std::string& wording, uint64_t add_time);

  // relationship_service_notices.cc: the other changes of a user's own
  // lists, each told to that user (every device) by the notice sink:
  // friendship change |kind| listing |tiny_ids| under |field| ({1 repeated
  // tiny ID}), one notice per user named, sent by that user.
  void NoticeListChange(uint64_t owner, uint32_t kind, uint32_t field, const std::vector<uint64_t>& tiny_ids);
  // The application list was read (kind 7), sent by |owner| itself.
  void NoticeApplicationsRead(uint64_t owner);
  // |owner|'s entry for |friend_id| took |items| (encoded items, kind 8).
  void NoticeFriendDataUpdated(uint64_t owner, uint64_t friend_id, const std::vector<std::string>& items);
  // |user|'s profile took |items|: told to |user|, to every user who lists
  // |user| as a friend and to its profile subscribers.
  void NoticeProfileChanged(uint64_t user, const std::vector<std::string>& items);
  // |user|'s status changed: told to its status subscribers.
  void NoticeStatusChanged(uint64_t user);
  void Tell(const NoticeSink& sink, uint64_t to, uint64_t from, std::string content) const;
  void TellSystem(uint32_t sub_type, uint64_t to, uint64_t from, const std::string& content,
                  uint64_t except_connection = 0) const;

  NoticeSink notice_sink_;
  SystemNoticeSink system_notice_sink_;
  std::map<uint64_t, std::set<uint64_t>> profile_subscriptions_;  // subscriber -> users
  std::atomic<bool> notices_on_{false};
  mutable std::mutex mu_;
  std::map<uint64_t, Profile> profiles_;
  std::map<uint64_t, std::map<uint64_t, FriendEntry>> friends_;
  std::map<std::string, size_t> requests_;
  std::set<std::string> held_commands_;
  std::vector<std::pair<SsoResponder, SsoAnswer>> held_answers_;
  std::vector<std::vector<uint64_t>> friend_list_requests_;
  std::vector<std::vector<uint64_t>> friends_info_requests_;
  std::vector<std::string> add_wordings_;
  std::map<uint64_t, std::set<uint64_t>> blacklists_;
  std::vector<std::vector<uint64_t>> black_list_requests_;
  // Owner -> group name -> members.
  std::map<uint64_t, std::map<std::string, std::set<uint64_t>>> groups_;
  struct Options {
    std::map<uint64_t, uint32_t> peers;  // peer tiny ID -> server value
    uint32_t sequence = 0;
    uint32_t start = 0, end = 0, repeated = 0, all_value = 0;
  };
  std::map<uint64_t, Options> options_;
  std::vector<std::string> all_option_requests_;
  struct Pendency {
    uint64_t other = 0;
    uint64_t add_time = 0;
    std::string wording;
    int type = 1;  // 1 in, 2 out
  };
  std::map<uint64_t, std::vector<Pendency>> pendencies_;
  std::map<uint64_t, uint64_t> pendency_read_times_;
  std::atomic<size_t> pendency_page_size_{100};
  std::set<uint64_t> online_;
  std::map<uint64_t, std::string> custom_statuses_;
  std::map<uint64_t, std::set<uint64_t>> status_subscriptions_;
  std::vector<std::vector<uint64_t>> status_requests_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_RELATIONSHIP_SERVICE_H_
