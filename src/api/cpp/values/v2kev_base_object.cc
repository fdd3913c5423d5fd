/*
 * Sets the starting values of the base object and the SDK configuration; copying a base object
 * copies only the obj_ptr pointer, and destroying one frees nothing behind it.
 */
#include "nerova/V2KEVBaseObject.h"
#include "nerova/V2KEVSDKConfig.h"

V2KEVBaseObject::V2KEVBaseObject() : obj_ptr(nullptr) {}
V2KEVBaseObject::V2KEVBaseObject(const V2KEVBaseObject& other) : obj_ptr(other.obj_ptr) {}
V2KEVBaseObject::~V2KEVBaseObject() = default;

V2KEVSDKConfig::V2KEVSDKConfig() : logLevel(V2KEV_LOG_DEBUG), logListener(nullptr), enableConsoleLog(true) {}
V2KEVSDKConfig::V2KEVSDKConfig(const V2KEVSDKConfig& other) = default;
V2KEVSDKConfig::~V2KEVSDKConfig() = default;
