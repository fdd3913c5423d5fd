// V2KEVFriendSearchParam: What searchFriends:succ:fail: looks for: one to five keywords, and in
// which fields (user ID, nickname, remark).
// Plain storage of the Objective-C interface; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_SEARCH_PARAM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_SEARCH_PARAM_H_

#import <Foundation/Foundation.h>

@interface V2KEVFriendSearchParam : NSObject {
  NSArray* _keywordList;
  BOOL _isSearchUserID;
  BOOL _isSearchNickName;
  BOOL _isSearchRemark;
}

@property(nonatomic, retain) NSArray* keywordList;
@property(nonatomic, assign) BOOL isSearchUserID;
@property(nonatomic, assign) BOOL isSearchNickName;
@property(nonatomic, assign) BOOL isSearchRemark;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FRIEND_SEARCH_PARAM_H_
