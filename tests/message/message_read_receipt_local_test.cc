// MessageReadReceipt while the network is down (no long connection in this
// process): the checks of each operation, the counts and read members cut
// from the stored copy, and the profile step, on a real enciphered message
// database.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/message/receipt/message_read_receipt.h"
#include "core/message/store/message_table.h"
#include "tests/message/message_storage_test_support.h"

namespace message_test {
namespace {

// Drives MessageReadReceipt through a fixture that joins it to a real message store and to fake
// profile providers. Tests write messages, read members and counts through storage_, and receipt_
// reads them back through shared_. Stored answers arrive asynchronously, so a test starts an
// operation, runs the task environment until the callback has filled an Answered, and then checks
// it. Refused calls are answered before the call returns. With no connection, what is not stored
// ends in a network error.
constexpr char kGroupID[] = "@TGS#receipt";

// The starting values, done false and code -1, match no expected answer, so a callback that did
// not run cannot pass for a result. The two operations share the struct: one fills page, the other
// receipts.
struct Answered {
  bool done = false;
  int32_t code = -1;
  std::string message;
  im::GroupMessageReadMembers page;
  std::vector<im::GroupMessageReceiptInfo> receipts;
};

// Member profiles of the group for some users, brief profiles for others.
class FakeMemberAndUserProfiles : public BriefGroupMemberInfoProvider, public BriefUserInfoProvider {
 public:
  // Answers before returning and reports success even when some users are unknown. Unknown users
  // are just absent from the map, which is what sends them on to the user profiles.
  void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                               GroupMemberInfoCallback callback) override {
    // Holds the latest request, since each call overwrites it. Tests use it to see who was asked
    // for, and an empty list to see that no one was.
    asked_members = user_ids;
    GroupMemberInfoMap found;
    for (const std::string& id : user_ids) {
      if (id != "bob") continue;
      im::GroupMemberInfo member;
      member.group_id = group_id;
      member.user_id = id;
      member.name_card = "Bobby";
      found[id] = member;
    }
    std::move(callback).Run(0, "OK", found);
  }
  // Knows carol and no one else, so the group and user providers have no user in common and each
  // result shows which provider supplied it.
  void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool, BriefUserInfoCallback callback) override {
    asked_users = user_ids;
    BriefUserInfoMap found;
    for (const std::string& id : user_ids) {
      if (id != "carol") continue;
      BriefUserInfo info;
      info.user_id = id;
      info.tiny_id = 10003;
      info.nick_name = "Caroline";
      found[id] = info;
    }
    std::move(callback).Run(0, "OK", found);
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>&) override { return {}; }
  // Drops the callback without running it, so an operation that came to depend on this call would
  // not complete here.
  void FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback) override {}
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>&) override { return {}; }

  std::vector<std::string> asked_members;
  std::vector<std::string> asked_users;
};

class MessageReadReceiptLocalTest : public MessageStorageTestBase {
 protected:
  MessageReadReceiptLocalTest() {
    // A second storage object on the test database. It keeps the raw pointer from db_.get(), so it
    // must not outlive db_.
    shared_ = std::make_shared<MessageStorage>(db_.get());
    // The unary plus turns the captureless lambda into a plain function pointer. The user ID
    // matches the sender used by OwnGroupMessage, which makes those messages the user's own.
    shared_->SetSelfUserIDSource(+[] { return std::string("alice"); });
    shared_->SetLoginTimeSource(+[] { return kLoginTime; });
    receipt_.SetMessageStorage(shared_);
    receipt_.SetBriefGroupMemberInfoProvider(&profiles_);
    receipt_.SetBriefUserInfoProvider(&profiles_);
  }
  // Gives up the fixture's reference in the destructor body, before receipt_ and profiles_ are
  // destroyed and well before the base class is.
  ~MessageReadReceiptLocalTest() override { shared_.reset(); }

  // Alice's group message that asked for receipts, stored.
  std::unique_ptr<im::Message> OwnGroupMessage(uint64_t sequence) {
    // The third and fourth arguments are offset by the sequence, so messages with different
    // sequences differ in those too: sequence 5 gives 2005 and 75.
    auto message = Group(kGroupID, sequence, 2000 + sequence, 70 + sequence, "alice");
    // Has to be set before Store, so that the stored row carries it as well as the object
    // returned.
    message->need_read_receipt = true;
    Store(message.get());
    return message;
  }

  // Puts both lists into one encoded blob and updates just that column of a stored message, so the
  // message has to be stored first.
  void StoreReadMembers(const im::Message& message, const MessageStorageCodec::ReadMemberList& read,
                        const MessageStorageCodec::ReadMemberList& unread) {
    std::vector<uint8_t> blob;
    MessageStorageCodec().EncodeGroupMessageReadMembers(read, unread, &blob);
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetKey(message_table::kReadMembers, base::Value(std::move(blob)));
    Result r;
    storage_->UpdateMessage(message.GetMessageKey(), std::move(values), Done(&r));
    // The update finishes later and writes to the local r, so the function must not return before
    // it is done.
    Wait(&r);
    ASSERT_EQ(r.code, 0);
  }

  // Runs one request to its end. The callback writes through a pointer to the local Answered, so
  // the wait must come before the return.
  Answered ReadMembers(const im::Message& message, uint32_t filter, uint64_t next, uint32_t count) {
    Answered a;
    receipt_.GetGroupMessageReadMembers(
        message.Clone(), filter, next, count,
        base::BindOnce(
            [](Answered* a, int32_t code, const std::string& text, const im::GroupMessageReadMembers& page) {
              a->done = true;
              a->code = code;
              a->message = text;
              a->page = page;
            },
            &a));
    // An ASSERT macro needs a function returning void, so a timeout is recorded here and the
    // caller goes on with the code still at -1.
    EXPECT_TRUE(task_env_.RunUntil([&] { return a.done; }));
    return a;
  }

  // Keeps the order of the members, which lets tests check paging order as well as content.
  static std::vector<std::string> Users(const std::vector<im::GroupMemberInfo>& members) {
    std::vector<std::string> ids;
    for (const auto& m : members) ids.push_back(m.user_id);
    return ids;
  }

  std::shared_ptr<MessageStorage> shared_;
  FakeMemberAndUserProfiles profiles_;
  MessageReadReceipt receipt_;
};

TEST_F(MessageReadReceiptLocalTest, ReadMembersRefuseMessagesThatAreNotTheUsersSentOnesAskingForReceipts) {
  const struct {
    const char* name;
    void (*change)(im::Message*);
  } cases[] = {
      {"someone else's", [](im::Message* m) { m->is_message_sender = false; }},
      {"no receipt asked", [](im::Message* m) { m->need_read_receipt = false; }},
      {"still sending", [](im::Message* m) { m->message_status = 1; }},
      {"a C2C message", [](im::Message* m) { m->message_type = 1; }},
      {"no group", [](im::Message* m) { m->group_id.clear(); }},
  };
  // This message meets the conditions and each case spoils one of them. No read members are stored
  // for it, so a message that got past the checks would end in 9508 and not 6017.
  std::unique_ptr<im::Message> own = OwnGroupMessage(1);
  for (const auto& c : cases) {
    // Works on a clone so that one case's change does not carry over into the next.
    std::unique_ptr<im::Message> message = own->Clone();
    c.change(message.get());
    const Answered a = ReadMembers(*message, 0, 0, 10);
    EXPECT_EQ(a.code, 6017) << c.name;
    EXPECT_EQ(a.message, "invalid params") << c.name;
    EXPECT_TRUE(a.page.group_id.empty()) << c.name;
  }
}

TEST_F(MessageReadReceiptLocalTest, OfflineReadMembersArePagedFromTheStoredCopyByTinyID) {
  std::unique_ptr<im::Message> message = OwnGroupMessage(5);
  // Nothing stored yet: the network is needed.
  Answered none = ReadMembers(*message, 0, 0, 2);
  EXPECT_EQ(none.code, 9508);
  EXPECT_EQ(none.message, "network is disconnect");

  // The numbers are tiny IDs and serve as cursors. The network stays down, so the different
  // outcome from here on is due to this stored copy alone.
  StoreReadMembers(*message, {{11, "a"}, {12, "b"}, {13, "c"}}, {{14, "d"}});
  Answered first = ReadMembers(*message, 0, 0, 2);
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(Users(first.page.read_member_list), (std::vector<std::string>{"a", "b"}));
  // The cursor is the tiny ID of the last member handed out, 12, and not a position in the list.
  EXPECT_EQ(first.page.next_sequence, 12u);
  EXPECT_FALSE(first.page.is_finished);
  EXPECT_EQ(first.page.group_id, kGroupID);
  EXPECT_EQ(first.page.message_sequence, 5u);

  // The cursor is exclusive: reading resumes after 12 and yields "c". Nothing is left then, so the
  // next cursor is 0 and the page is finished.
  Answered second = ReadMembers(*message, 0, first.page.next_sequence, 2);
  EXPECT_EQ(Users(second.page.read_member_list), (std::vector<std::string>{"c"}));
  EXPECT_EQ(second.page.next_sequence, 0u);
  EXPECT_TRUE(second.page.is_finished);

  // Filter 0 selects the read list and 1 the unread list. An unmatched cursor or an unknown filter
  // gives an empty page with success, not an error, and a cursor of 11 with count 0 returns what
  // follows it, "b" and "c".
  const struct {
    const char* name;
    uint32_t filter;
    uint64_t next;
    uint32_t count;
    std::vector<std::string> read;
    std::vector<std::string> unread;
  } cases[] = {
      {"cursor matching no entry", 0, 99, 2, {}, {}},
      {"count 0 takes the rest", 0, 11, 0, {"b", "c"}, {}},
      {"unread list", 1, 0, 5, {}, {"d"}},
      {"unknown filter", 2, 0, 5, {}, {}},
  };
  for (const auto& c : cases) {
    Answered a = ReadMembers(*message, c.filter, c.next, c.count);
    EXPECT_EQ(a.code, 0) << c.name;
    EXPECT_EQ(a.message, "OK") << c.name;
    EXPECT_EQ(Users(a.page.read_member_list), c.read) << c.name;
    EXPECT_EQ(Users(a.page.unread_member_list), c.unread) << c.name;
    // The asked filter is echoed even when it selects neither list.
    EXPECT_EQ(a.page.filter, c.filter) << c.name;
  }
}

TEST_F(MessageReadReceiptLocalTest, ProfilesComeFromTheGroupThenTheUsersAndOthersStayAsStored) {
  std::unique_ptr<im::Message> message = OwnGroupMessage(6);
  // One user for each outcome: bob is known to the group, carol just to the user profiles, and
  // dave to neither.
  StoreReadMembers(*message, {{10002, "bob"}, {10003, "carol"}, {10004, "dave"}}, {});
  Answered a = ReadMembers(*message, 0, 0, 0);
  ASSERT_EQ(a.code, 0);
  EXPECT_EQ(profiles_.asked_members, (std::vector<std::string>{"bob", "carol", "dave"}));
  // The second lookup is limited to those the first did not find, so bob is not asked for again.
  EXPECT_EQ(profiles_.asked_users, (std::vector<std::string>{"carol", "dave"}));
  ASSERT_EQ(a.page.read_member_list.size(), 3u);
  EXPECT_EQ(a.page.read_member_list[0].name_card, "Bobby");
  EXPECT_EQ(a.page.read_member_list[1].nick_name, "Caroline");
  EXPECT_EQ(a.page.read_member_list[1].tiny_id, 10003u);
  // An entry made from a user profile replaces the stored one, and such a profile has no group, so
  // group_id is empty here although dave's entry below keeps it.
  EXPECT_TRUE(a.page.read_member_list[1].group_id.empty());
  // Found in neither: the stored entry's group and user ID.
  EXPECT_EQ(a.page.read_member_list[2].group_id, kGroupID);
  EXPECT_EQ(a.page.read_member_list[2].user_id, "dave");

  receipt_.SetBriefGroupMemberInfoProvider(nullptr);
  // The stored list is still readable, so the error comes from the profile step: without a group
  // provider the request fails instead of returning bare IDs.
  Answered missing = ReadMembers(*message, 0, 0, 0);
  EXPECT_EQ(missing.code, 7012);
  EXPECT_EQ(missing.message, "invalid group_member_delegate_");
}

TEST_F(MessageReadReceiptLocalTest, ALogoutEndsAPageUnderWayWith7009AndNothingFurther) {
  std::unique_ptr<im::Message> message = OwnGroupMessage(9);
  StoreReadMembers(*message, {{10002, "bob"}}, {});
  Answered a;
  // Called directly because the ReadMembers helper waits for the answer, and Uninit has to come
  // between the request and its completion.
  receipt_.GetGroupMessageReadMembers(
      message->Clone(), 0, 0, 10,
      base::BindOnce(
          [](Answered* a, int32_t code, const std::string& text, const im::GroupMessageReadMembers& page) {
            a->done = true;
            a->code = code;
            a->message = text;
            a->page = page;
          },
          &a));
  // The stored copy is still being read when the user logs out.
  receipt_.Uninit();
  // Uninit must not swallow the callback: the caller still gets an answer, though not the stored
  // page with bob.
  ASSERT_TRUE(task_env_.RunUntil([&] { return a.done; }));
  EXPECT_EQ(a.code, 7009);
  EXPECT_EQ(a.message, "interrupt by uninit");
  EXPECT_TRUE(a.page.read_member_list.empty());
  // Shows that the interrupted request stopped before the profile step and did not merely have its
  // result replaced.
  EXPECT_TRUE(profiles_.asked_members.empty());
}

TEST_F(MessageReadReceiptLocalTest, OfflineCountsComeFromTheStoredMessagesFound) {
  std::unique_ptr<im::Message> first = OwnGroupMessage(7);
  std::unique_ptr<im::Message> second = OwnGroupMessage(8);
  // Counts are matched to the stored message by group and sequence; no message ID is set here.
  im::GroupMessageReceiptInfo counts;
  counts.group_id = kGroupID;
  counts.message_sequence = 7;
  counts.read_count = 2;
  counts.unread_count = 3;
  Result stored;
  storage_->UpdateGroupMessageReadReceipt({counts}, Done(&stored));
  Wait(&stored);
  // Differs from the second message's key in its random alone, which is enough for the lookup to
  // miss it.
  im::MessageKey unknown = second->GetMessageKey();
  unknown.random = 999;

  Answered a;
  auto keep = [](Answered* a, int32_t code, const std::string& text,
                 const std::vector<im::GroupMessageReceiptInfo>& receipts) {
    a->done = true;
    a->code = code;
    a->message = text;
    a->receipts = receipts;
  };
  // The unknown key sits between two good ones, so the test shows that a miss is skipped without
  // failing the request, cutting it short or leaving an empty entry.
  receipt_.GetGroupMessageReceipts({first->GetMessageKey(), unknown, second->GetMessageKey()},
                                   base::BindOnce(keep, &a));
  ASSERT_TRUE(task_env_.RunUntil([&] { return a.done; }));
  EXPECT_EQ(a.code, 0);
  ASSERT_EQ(a.receipts.size(), 2u);
  // Indexed by message ID so that the checks do not rely on the order of the answer.
  std::map<std::string, im::GroupMessageReceiptInfo> by_id;
  for (const auto& r : a.receipts) by_id[r.message_id] = r;
  ASSERT_EQ(by_id.count(first->GetMessageUniqueID()), 1u);
  EXPECT_EQ(by_id[first->GetMessageUniqueID()].read_count, 2u);
  EXPECT_EQ(by_id[first->GetMessageUniqueID()].unread_count, 3u);
  EXPECT_EQ(by_id[first->GetMessageUniqueID()].group_id, kGroupID);
  // No counts yet: none read, none known unread.
  EXPECT_EQ(by_id[second->GetMessageUniqueID()].read_count, 0u);

  const struct {
    const char* name;
    std::vector<im::MessageKey> keys;
    std::string message;
  } refused[] = {
      {"no keys", {}, "invalid params"},
      {"two groups", {first->GetMessageKey(), Group("@TGS#other", 1, 1, 1)->GetMessageKey()},
       "all messages must be from the same group"},
  };
  for (const auto& c : refused) {
    Answered r;
    receipt_.GetGroupMessageReceipts(c.keys, base::BindOnce(keep, &r));
    // Checked without running the task environment: a refused request must call back before the
    // function returns.
    EXPECT_TRUE(r.done) << c.name;
    EXPECT_EQ(r.code, 6017) << c.name;
    EXPECT_EQ(r.message, c.message) << c.name;
  }
}

TEST_F(MessageReadReceiptLocalTest, SendingReceiptsNeedsKeysAndTheNetworkAndQueuesNothingOtherwise) {
  std::unique_ptr<im::Message> received = C2C("bob", 3000, 1, 1);
  received->need_read_receipt = true;
  for (const auto& keys : {std::vector<im::MessageKey>{}, std::vector<im::MessageKey>{received->GetMessageKey()}}) {
    bool done = false;
    int32_t code = -1;
    std::string text;
    receipt_.SendMessageReceipts(keys, base::BindOnce(
                                           [](bool* done, int32_t* code, std::string* text, int32_t c,
                                              const std::string& t) {
                                             *done = true;
                                             *code = c;
                                             *text = t;
                                           },
                                           &done, &code, &text));
    // Both the empty list and the offline case are answered within the call, so there is no wait,
    // and the bound pointers to locals stay valid.
    EXPECT_TRUE(done);
    // The network is down for both lists, so 6017 for the empty one shows that the keys are
    // checked before the connection.
    EXPECT_EQ(code, keys.empty() ? 6017 : 9508);
    // The offline text here ends in "disconnected", while reading members gives "network is
    // disconnect" with the same code 9508. Callers that compare texts would see two values.
    EXPECT_EQ(text, keys.empty() ? "invalid params" : "network is disconnected");
  }
  // A failed send leaves nothing behind: no receipt waits for the connection to return and no
  // later sending is scheduled, so the caller has to ask again.
  EXPECT_EQ(receipt_.pending_receipt_count(), 0u);
  EXPECT_FALSE(receipt_.scheduled());
}

}  // namespace
}  // namespace message_test
