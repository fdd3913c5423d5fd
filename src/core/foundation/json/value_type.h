// The kinds of an imjson::Value. The numbers are part of the exported
// interface (apps and stored texts switch on them) and never change.
#ifndef NEROVA_CORE_FOUNDATION_JSON_VALUE_TYPE_H_
#define NEROVA_CORE_FOUNDATION_JSON_VALUE_TYPE_H_

namespace imjson {

enum ValueType {
  NullValue = 0,
  StringValue = 1,
  IntValue = 2,     // signed 32-bit integer
  FloatValue = 3,   // 32-bit float
  DoubleValue = 4,  // 64-bit double
  ObjectValue = 5,
  ArrayValue = 6,
  BoolValue = 7,
  Int64Value = 8,
  UInt64Value = 9,
};

}  // namespace imjson

#endif  // NEROVA_CORE_FOUNDATION_JSON_VALUE_TYPE_H_
