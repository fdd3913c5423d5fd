// The reads of MessageStorage on a real enciphered message database:
// history pages in both directions, reads by sequence and by batched keys,
// last messages, search and totals, unread numbers.
#include <gtest/gtest.h>

#include "core/foundation/time/time_util.h"
#include "core/model/element/custom_element.h"
#include "tests/message/message_storage_test_support.h"

namespace {

using namespace message_test;

std::vector<uint64_t> Randoms(const Result& r) {
  std::vector<uint64_t> out;
  for (const auto& m : r.messages) out.push_back(m->random);
  return out;
}

class MessageStorageQueryTest : public MessageStorageTestBase {
 protected:
  Result C2CPage(const im::MessageListGetOption& option, const std::string& peer = "bob") {
    Result r;
    storage_->GetC2CHistoryMessageList(peer, option, List(&r));
    Wait(&r);
    return r;
  }
  Result GroupPage(const im::MessageListGetOption& option, const std::string& group = "g1") {
    Result r;
    storage_->GetGroupHistoryMessageList(group, option, List(&r));
    Wait(&r);
    return r;
  }
  static im::MessageListGetOption Option(uint32_t count, bool older, uint64_t time, uint64_t seq, uint64_t rand) {
    im::MessageListGetOption option;
    option.count = count;
    option.to_older_message = older;
    if (time != 0 || seq != 0 || rand != 0) {
      option.from_position = std::make_unique<im::MessageKey>();
      option.from_position->server_time = time;
      option.from_position->sequence = seq;
      option.from_position->random = rand;
    }
    return option;
  }
};

TEST_F(MessageStorageQueryTest, C2CPagesFollowTimeSequenceAndRandom) {
  // (time, seq, rand); the random doubles as the row's name.
  const uint64_t rows[][3] = {{99, 9, 1},  {100, 4, 2}, {100, 5, 3}, {100, 5, 8},
                              {100, 5, 9}, {100, 6, 4}, {101, 1, 5}, {102, 1, 6}};
  for (const auto& row : rows) Store(C2C("bob", row[0], row[1], row[2]).get());
  auto deleted = C2C("bob", 100, 5, 7);
  deleted->message_status = 4;
  Store(deleted.get());
  Store(C2C("carl", 100, 5, 99).get());

  EXPECT_EQ(Randoms(C2CPage(Option(10, true, 100, 5, 9))), (std::vector<uint64_t>{8, 3, 2, 1}));
  EXPECT_EQ(Randoms(C2CPage(Option(2, true, 100, 5, 9))), (std::vector<uint64_t>{8, 3}));
  EXPECT_EQ(Randoms(C2CPage(Option(10, false, 100, 5, 3))), (std::vector<uint64_t>{8, 9, 4, 5, 6}));
  // Without a position: older pages from the newest end, newer pages from
  // now.
  EXPECT_EQ(Randoms(C2CPage(Option(3, true, 0, 0, 0))), (std::vector<uint64_t>{6, 5, 4}));
  Result newer = C2CPage(Option(3, false, 0, 0, 0));
  EXPECT_EQ(newer.code, 7011);
  EXPECT_EQ(newer.message, "not found");
  // A message the server stamped ahead of this client's clock (its offset
  // is whole seconds) still heads the newest page.
  Store(C2C("bob", GetServerTimeSeconds() + 2, 1, 77).get());
  EXPECT_EQ(Randoms(C2CPage(Option(2, true, 0, 0, 0))), (std::vector<uint64_t>{77, 6}));
  // A time range bounds the page.
  im::MessageListGetOption ranged = Option(10, true, 0, 0, 0);
  ranged.begin_time = 100;
  ranged.period_time = 1;
  EXPECT_EQ(Randoms(C2CPage(ranged)), (std::vector<uint64_t>{4, 9, 8, 3, 2, 1}));

  Result bad = C2CPage(Option(0, true, 0, 0, 0));
  EXPECT_EQ(bad.code, 6017);
  EXPECT_EQ(C2CPage(Option(1, true, 0, 0, 0), "").code, 6017);
}

TEST_F(MessageStorageQueryTest, ElementKindsFilterAPage) {
  Store(C2C("bob", 100, 1, 1).get());
  auto custom = C2C("bob", 101, 1, 2);
  custom->message_elements.clear();
  custom->message_elements.push_back(std::make_unique<im::CustomElement>());
  Store(custom.get());
  im::MessageListGetOption option = Option(10, true, 0, 0, 0);
  option.message_type_list = {im::kElementTypeCustom};
  EXPECT_EQ(Randoms(C2CPage(option)), (std::vector<uint64_t>{2}));
  option.message_type_list = {im::kElementTypeFace};  // never in the stored mask
  EXPECT_EQ(C2CPage(option).code, 7011);
}

TEST_F(MessageStorageQueryTest, GroupPagesFollowTheSequence) {
  for (uint64_t seq = 1; seq <= 6; ++seq) Store(Group("g1", seq, 200 - seq, seq).get());
  auto deleted = Group("g1", 7, 300, 7);
  deleted->message_status = 4;
  Store(deleted.get());
  Store(Group("g2", 3, 100, 33).get());

  // A position with only a sequence: smaller sequences, by sequence.
  im::MessageListGetOption by_seq = Option(3, true, 0, 5, 0);
  EXPECT_EQ(Randoms(GroupPage(by_seq)), (std::vector<uint64_t>{4, 3, 2}));
  // Without a position or range: older from the top, newer from the start.
  EXPECT_EQ(Randoms(GroupPage(Option(2, true, 0, 0, 0))), (std::vector<uint64_t>{6, 5}));
  EXPECT_EQ(Randoms(GroupPage(Option(2, false, 0, 0, 0))), (std::vector<uint64_t>{1, 2}));
  // A full position: after (seq, time, rand).
  EXPECT_EQ(Randoms(GroupPage(Option(10, false, 197, 3, 3))), (std::vector<uint64_t>{4, 5, 6}));

  // A sequence list ignores count, range and kinds, and skips deleted rows.
  im::MessageListGetOption list = Option(1, true, 0, 0, 0);
  list.sequence_list = {2, 7, 5, 40};
  list.message_type_list = {im::kElementTypeImage};
  Result by_list = GroupPage(list);
  EXPECT_EQ(by_list.code, 0);
  std::vector<uint64_t> found = Randoms(by_list);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<uint64_t>{2, 5}));
}

TEST_F(MessageStorageQueryTest, LastMessagesSkipDeletedAndExcludedRows) {
  Store(C2C("bob", 100, 1, 1).get());
  Store(C2C("bob", 105, 2, 2).get());
  Store(C2C("bob", 105, 3, 3).get());
  auto excluded = C2C("bob", 110, 1, 4);
  excluded->excluded_from_last_message = true;
  Store(excluded.get());
  auto deleted = C2C("bob", 111, 1, 5);
  deleted->message_status = 4;
  Store(deleted.get());
  Result c2c;
  storage_->GetC2CLastMessage("bob", One(&c2c));
  Wait(&c2c);
  ASSERT_TRUE(c2c.one);
  EXPECT_EQ(c2c.one->random, 3u);

  Store(Group("g1", 8, 100, 1).get());
  Store(Group("g1", 9, 90, 2).get());
  Store(Group("g1", 9, 95, 3).get());
  Result group;
  storage_->GetGroupLastMessage("g1", One(&group));
  Wait(&group);
  ASSERT_TRUE(group.one);
  EXPECT_EQ(group.one->random, 3u);
  EXPECT_EQ(group.one->group_id, "g1");

  Result none;
  storage_->GetGroupLastMessage("nobody", One(&none));
  Wait(&none);
  EXPECT_EQ(none.code, 7011);
}

TEST_F(MessageStorageQueryTest, KeyListsAreReadFiftyKeysAStatementOneAfterTheOther) {
  std::vector<im::MessageKey> keys;
  std::vector<std::unique_ptr<im::Message>> messages;
  for (uint64_t i = 0; i < 120; ++i) {
    messages.push_back(C2C("bob", 1000 + i, i, i));
    Store(messages.back().get());
    keys.push_back(messages.back()->GetMessageKey());
  }
  // While the first statement waits, rows 49, 50 and 100 are deleted: the
  // first batch (keys 0 to 49) still finds 49, the later ones, queued only
  // after the first has answered, no longer find 50 and 100.
  auto gate = BlockDatabaseThread();
  Result r;
  storage_->GetMessageListByKeys(keys, List(&r));
  for (uint64_t i : {49u, 50u, 100u}) storage_->DeleteMessage(keys[i]);
  gate->Release();
  Wait(&r);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.message, "OK");
  std::vector<uint64_t> found = Randoms(r);
  EXPECT_EQ(found.size(), 118u);
  EXPECT_NE(std::find(found.begin(), found.end(), 49u), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), 50u), found.end());
  EXPECT_EQ(storage_->pending_task_count(), 0u);

  // By message ID parts and by locator.
  im::MessageKey id_key;
  id_key.sender_user_id = "bob";
  id_key.client_time = 1007;
  id_key.random = 7;
  Result by_id;
  storage_->GetMessageListByMessageIDKeys({id_key}, List(&by_id));
  Wait(&by_id);
  EXPECT_EQ(Randoms(by_id), (std::vector<uint64_t>{7}));
  im::MessageLocator locator;
  locator.conversation_type = 1;
  locator.conversation_id = "bob";
  locator.is_message_sender = false;
  locator.server_time = 1008;
  locator.sequence = 8;
  locator.random = 8;
  Result by_locator;
  storage_->GetMessageListByLocators({locator}, List(&by_locator));
  Wait(&by_locator);
  EXPECT_EQ(Randoms(by_locator), (std::vector<uint64_t>{8}));

  Result empty;
  storage_->GetMessageListByKeys({}, List(&empty));
  EXPECT_EQ(empty.code, 6017);
  EXPECT_EQ(empty.message, "empty message_key_list");
}

TEST_F(MessageStorageQueryTest, AFailedBatchAnswersItsErrorAndNoPartialList) {
  std::vector<im::MessageKey> keys;
  for (uint64_t i = 0; i < 60; ++i) {
    auto message = C2C("bob", 1000 + i, i, i);
    Store(message.get());
    keys.push_back(message->GetMessageKey());
  }
  auto gate = BlockDatabaseThread();
  Result r;
  storage_->GetMessageListByKeys(keys, List(&r));
  // Runs after the first batch: the second finds no table.
  db_->Execute({DatabaseStatement("alter table message rename to message_gone;")}, DatabaseCallback(), true);
  gate->Release();
  Wait(&r);
  EXPECT_EQ(r.code, 7010);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(storage_->pending_task_count(), 0u);
}

TEST_F(MessageStorageQueryTest, ExistenceLeavesOutLastMessageRows) {
  auto message = C2C("bob", 100, 1, 1);
  Result before;
  storage_->IsMessageExist(message->GetMessageKey(), Exists(&before));
  Wait(&before);
  EXPECT_FALSE(before.exists);
  Store(message.get());
  Result after;
  storage_->IsMessageExist(message->GetMessageKey(), Exists(&after));
  Wait(&after);
  EXPECT_EQ(after.code, 0);
  EXPECT_EQ(after.message, "succ");
  EXPECT_TRUE(after.exists);
}

// The checks made during one task are read a few statements at a time: each
// is still answered on its own key, in the order of the calls, and reads the
// table as it stands at its call (rows of an insert called before it, none of
// one called after it).
TEST_F(MessageStorageQueryTest, ExistenceChecksOfOneTaskKeepTheirOrderAndTheirOwnAnswers) {
  constexpr uint64_t kKeys = 2 * MessageStorage::kKeysPerBatch + 7;
  std::vector<std::shared_ptr<im::Message>> messages;
  for (uint64_t i = 0; i < kKeys; ++i) messages.push_back(C2C(i % 3 ? "bob" : "carl", 100 + i, i + 1, 500 + i));
  for (uint64_t i = 0; i < kKeys; i += 2) Store(messages[i].get());
  // A row kept only as a conversation's last message is not the message.
  Result last;
  storage_->InsertConvsationLastMessage(messages[1].get(), Done(&last));
  Wait(&last);
  ASSERT_EQ(last.code, 0);

  std::vector<std::pair<uint64_t, bool>> answers;
  auto record = [&answers](uint64_t index) {
    return base::BindOnce(
        [](std::vector<std::pair<uint64_t, bool>>* answers, uint64_t index, int code, const std::string&,
           bool exists) {
          EXPECT_EQ(code, 0);
          answers->emplace_back(index, exists);
        },
        &answers, index);
  };
  for (uint64_t i = 0; i < kKeys; ++i) storage_->IsMessageExist(messages[i]->GetMessageKey(), record(i));
  // Inserted before its check: found. Checked before its insert: not yet.
  storage_->InsertMessage(messages[3].get(), true);
  storage_->IsMessageExist(messages[3]->GetMessageKey(), record(1000 + 3));
  storage_->IsMessageExist(messages[5]->GetMessageKey(), record(1000 + 5));
  storage_->InsertMessage(messages[5].get(), true);
  ASSERT_TRUE(task_env_.RunUntil([&] { return answers.size() == kKeys + 2; }));

  for (uint64_t i = 0; i < kKeys; ++i) {
    EXPECT_EQ(answers[i].first, i);
    EXPECT_EQ(answers[i].second, i % 2 == 0) << i;
  }
  EXPECT_EQ(answers[kKeys], std::make_pair(uint64_t{1003}, true));
  EXPECT_EQ(answers[kKeys + 1], std::make_pair(uint64_t{1005}, false));
  Result now;
  storage_->IsMessageExist(messages[5]->GetMessageKey(), Exists(&now));
  Wait(&now);
  EXPECT_TRUE(now.exists);
}

TEST_F(MessageStorageQueryTest, SearchMatchesKeywordsLiterallyAndRanksConversationsByTheirLatestMatch) {
  Store(C2C("bob", 100, 1, 1, true, "100% sure").get());
  Store(C2C("bob", 101, 1, 2, true, "1000 sure").get());
  Store(C2C("bob", 105, 1, 3, true, "a_b it's").get());
  Store(C2C("carl", 103, 1, 4, true, "sure thing").get());
  auto revoked = C2C("carl", 104, 1, 5, true, "sure, revoked");
  revoked->message_status = 6;
  Store(revoked.get());
  Store(Group("g1", 1, 102, 6, "dan", "sure?").get());

  auto search = [&](std::vector<std::string> keywords, uint32_t match_all,
                    std::unique_ptr<im::ConversationKey> conversation = nullptr,
                    std::vector<std::string> senders = {}) {
    im::MessageSearchParam param;
    param.keyword_list = std::move(keywords);
    param.keyword_list_match_type = match_all;
    param.sender_user_id_list = std::move(senders);
    param.conversation_key = std::move(conversation);
    param.page_size = 10;
    std::vector<im::MessageSearchResultItem> items;
    Result r;
    storage_->GetMessageListBySearchKey(
        param, base::BindOnce(
                   [](Result* r, std::vector<im::MessageSearchResultItem>* out, int code, const std::string&,
                      std::vector<im::MessageSearchResultItem> items) {
                     r->done = true;
                     r->code = code;
                     *out = std::move(items);
                   },
                   &r, &items));
    Wait(&r);
    Result total;
    storage_->GetTotalCountBySearchKey(param, Count(&total));
    Wait(&total);
    return std::make_tuple(r.code, std::move(items), total.count);
  };

  auto [code, items, total] = search({"sure"}, 0);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(items.size(), 3u);
  // One item per conversation, the latest match first; a message only when
  // the conversation has exactly one match.
  EXPECT_EQ(items[0].conversation_id, "carl");
  EXPECT_EQ(items[0].message_time, 103u);
  EXPECT_EQ(items[0].message_count, 1u);
  EXPECT_EQ(items[0].message_list.size(), 1u);
  EXPECT_EQ(items[1].conversation_id, "g1");
  EXPECT_EQ(items[2].conversation_id, "bob");
  EXPECT_EQ(items[2].message_time, 101u);
  EXPECT_EQ(items[2].message_count, 2u);
  EXPECT_TRUE(items[2].message_list.empty());
  EXPECT_EQ(total, 3u);

  // "%" and "_" are themselves, and a quote is only a character.
  EXPECT_EQ(std::get<1>(search({"100%"}, 0))[0].message_count, 1u);
  EXPECT_EQ(std::get<0>(search({"a%b"}, 0)), 7011);
  EXPECT_EQ(std::get<1>(search({"a_b"}, 0))[0].message_count, 1u);
  EXPECT_EQ(std::get<1>(search({"it's"}, 0)).size(), 1u);
  EXPECT_EQ(std::get<0>(search({"x' or '1'='1"}, 0)), 7011);

  // All keywords, one conversation, senders.
  auto [code2, in_bob, total_bob] =
      search({"sure", "0"}, 1, std::make_unique<im::ConversationKey>(1, "bob"));
  ASSERT_EQ(in_bob.size(), 1u);
  EXPECT_EQ(in_bob[0].message_count, 2u);
  EXPECT_EQ(in_bob[0].message_list.size(), 2u);
  EXPECT_EQ(total_bob, 2u);
  EXPECT_EQ(std::get<2>(search({"sure"}, 0, nullptr, {"dan", "carl'"})), 1u);
}

TEST_F(MessageStorageQueryTest, C2CUnreadCountsOnlyReceivedLiveMessagesAfterTheTime) {
  Store(C2C("bob", 100, 1, 1).get());  // at the time: not after
  Store(C2C("bob", 101, 1, 2).get());
  Store(C2C("bob", 102, 1, 3, false).get());  // sent by alice
  auto excluded = C2C("bob", 103, 1, 4);
  excluded->excluded_from_unread_count = true;
  Store(excluded.get());
  for (int32_t status : {4, 6, 8}) {
    auto gone = C2C("bob", 104, 1, 10 + status);
    gone->message_status = status;
    Store(gone.get());
  }
  Store(C2C("bob", 105, 1, 5).get());
  Result r;
  storage_->GetC2CUnreadNumber("bob", 100, Count(&r));
  Wait(&r);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.count, 2u);
}

}  // namespace
