// V2KEVGroupMemberSearchParam: what a member search looks for: the groups
// (all joined when empty), the keywords and the fields searched. Plain
// value: every property is stored in the object. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_SEARCH_PARAM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_SEARCH_PARAM_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVGroupMemberSearchParam : NSObject {
  NSArray* _groupIDList;
  NSArray* _keywordList;
  BOOL _isSearchMemberUserID;
  BOOL _isSearchMemberNickName;
  BOOL _isSearchMemberRemark;
  BOOL _isSearchMemberNameCard;
}

@property(nonatomic, retain) NSArray* groupIDList;
@property(nonatomic, retain) NSArray* keywordList;
@property(nonatomic, assign) BOOL isSearchMemberUserID;
@property(nonatomic, assign) BOOL isSearchMemberNickName;
@property(nonatomic, assign) BOOL isSearchMemberRemark;
@property(nonatomic, assign) BOOL isSearchMemberNameCard;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_SEARCH_PARAM_H_
