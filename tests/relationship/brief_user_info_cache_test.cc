// BriefUserInfoCache: the bound and the order of trimming, expiry at the
// limit, and profile changes.
#include <gtest/gtest.h>

#include <string>

#include "core/relationship/manager/brief_user_info_cache.h"

namespace {

BriefUserInfo Brief(const std::string& user_id, uint64_t updated = 0) {
  BriefUserInfo info;
  info.user_id = user_id;
  info.nick_name = "nick-" + user_id;
  info.last_update_time = updated;
  return info;
}

std::string Id(int i) {
  char id[8];
  std::snprintf(id, sizeof(id), "u%03d", i);
  return id;
}

TEST(BriefUserInfoCacheTest, PastTheLimitTheLeastRecentlyUsedHalfGoes) {
  BriefUserInfoCache cache;
  // 200 entries at time 1, then one of them used at time 2.
  BriefUserInfoMap batch;
  for (int i = 0; i < 200; ++i) batch[Id(i)] = Brief(Id(i));
  cache.Store(batch, 1);
  ASSERT_EQ(cache.size(), 200u);
  ASSERT_NE(cache.Use(Id(0), 2), nullptr);
  // The 201st: down to 100. u000 (used last) and the new one stay; among the
  // equal times of the batch the smaller IDs went first.
  cache.Store({{"z", Brief("z")}}, 3);
  EXPECT_EQ(cache.size(), 100u);
  EXPECT_TRUE(cache.Contains("z"));
  EXPECT_TRUE(cache.Contains(Id(0)));
  EXPECT_FALSE(cache.Contains(Id(101)));
  EXPECT_TRUE(cache.Contains(Id(102)));
  EXPECT_TRUE(cache.Contains(Id(199)));

  cache.set_limit(0);
  EXPECT_EQ(cache.limit(), 200u);
  cache.set_limit(4);
  std::set<std::string> missing{"a", "b", "c", "d", "e"};
  cache.AddMissing(missing, 7);
  EXPECT_EQ(cache.missing_size(), 2u);
  EXPECT_TRUE(cache.IsMissing("e"));
}

TEST(BriefUserInfoCacheTest, ExpiryKeepsAnEntryExactlyAtTheLimit) {
  BriefUserInfoCache cache;
  cache.Store({{"at", Brief("at", 1000)}, {"past", Brief("past", 999)}}, 5);
  cache.EraseExpired(181000, 180000);
  EXPECT_TRUE(cache.Contains("at"));
  EXPECT_FALSE(cache.Contains("past"));
}

TEST(BriefUserInfoCacheTest, ProfileItemsChangeOnlyNickFaceAndRemark) {
  BriefUserInfoCache cache;
  cache.Store({{"bob", Brief("bob", 10)}}, 5);
  im::UserInfoItem nick;
  nick.tag = "Tag_Profile_IM_Nick";
  nick.string_value = "Bobby";
  im::UserInfoItem gender;
  gender.tag = "Tag_Profile_IM_Gender";
  gender.string_value = "Gender_Type_Male";
  cache.ApplyItems("bob", {nick, gender});
  cache.ApplyItems("nobody", {nick});
  const BriefUserInfo* bob = cache.Use("bob", 6);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(bob->nick_name, "Bobby");
  EXPECT_EQ(bob->last_update_time, 10u);
  EXPECT_FALSE(cache.Contains("nobody"));
}

}  // namespace
