// KEV_CLASS(Name): the class object of Name, looked up once. On the GCC
// runtime every message to a class named in the source looks the class up
// by its name first; the conversions that run for each received message
// send their class messages through this cache instead. Any thread (a
// function-local static).
#ifndef NEROVA_API_OBJC_KEV_CLASS_CACHE_H_
#define NEROVA_API_OBJC_KEV_CLASS_CACHE_H_

#import <Foundation/Foundation.h>

#define KEV_CLASS(Name)                  \
  ([]() -> Class {                       \
    static Class cached = [Name class];  \
    return cached;                       \
  }())

#endif  // NEROVA_API_OBJC_KEV_CLASS_CACHE_H_
