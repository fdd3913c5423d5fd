/*
 * Turns a machine identifier into a readable model name through a fixed table searched from top to
 * bottom. Identifiers without a row take one of two ways out: the two PC architectures become the
 * caller's model text marked as a simulator, and anything else comes back unchanged. Nothing here
 * changes after compilation, so calls share no mutable state and need no lock.
 */
#include "platform/system/device_model_name.h"

#include <iterator>

namespace platform {
namespace {

// Both views point at string literals, which live as long as the program, so a row owns no memory.
struct ModelName {
  std::string_view identifier;
  std::string_view name;
};

// Tested in this order; two or three identifiers of one model share a name.
constexpr ModelName kModelNames[] = {
    {"iPhone14,3", "iPhone 13 Pro Max"},
    {"iPhone14,2", "iPhone 13 Pro"},
    {"iPhone14,5", "iPhone 13"},
    {"iPhone14,4", "iPhone 13 Mini"},
    {"iPhone13,4", "iPhone 12 Pro Max"},
    {"iPhone13,3", "iPhone 12 Pro"},
    {"iPhone13,2", "iPhone 12"},
    {"iPhone13,1", "iPhone 12 Mini"},
    {"iPhone12,8", "iPhone SE (2nd Gen)"},
    {"iPhone12,5", "iPhone 11 Pro Max"},
    {"iPhone12,3", "iPhone 11 Pro"},
    {"iPhone12,1", "iPhone 11"},
    {"iPhone11,8", "iPhone XR"},
    {"iPhone11,6", "iPhone XS Max"},
    {"iPhone11,4", "iPhone XS Max"},
    {"iPhone11,2", "iPhone XS"},
    {"iPhone10,6", "iPhone X"},
    {"iPhone10,5", "iPhone 8 Plus"},
    {"iPhone10,4", "iPhone 8"},
    {"iPhone10,3", "iPhone X"},
    {"iPhone10,2", "iPhone 8 Plus"},
    {"iPhone10,1", "iPhone 8"},
    {"iPhone9,4", "iPhone 7 Plus"},
    {"iPhone9,3", "iPhone 7"},
    {"iPhone9,2", "iPhone 7 Plus"},
    {"iPhone9,1", "iPhone 7"},
    {"iPhone8,4", "iPhone SE"},
    {"iPhone8,2", "iPhone 6s Plus"},
    {"iPhone8,1", "iPhone 6s"},
    {"iPhone7,2", "iPhone 6"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone6,2", "iPhone 5s (Global)"},
    {"iPhone6,1", "iPhone 5s (GSM)"},
    {"iPhone5,4", "iPhone 5c (Global)"},
    {"iPhone5,3", "iPhone 5c (GSM)"},
    {"iPhone5,2", "iPhone 5 (CDMA)"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone3,2", "iPhone 4 (GSM Rev A)"},
    {"iPhone3,1", "iPhone 4 (GSM)"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone1,1", "iPhone 1G"},
    {"iPod7,1", "iPod touch 6G"},
    {"iPod5,1", "iPod touch 5G"},
    {"iPod4,1", "iPod touch 4G"},
    {"iPod3,1", "iPod touch 3G"},
    {"iPod2,1", "iPod touch 2G"},
    {"iPod1,1", "iPod touch 1G"},
    {"iPad11,4", "iPad Air 3rd Gen(Wifi + Cellular)"},
    {"iPad11,3", "iPad Air 3rd Gen(Wifi)"},
    {"iPad11,2", "iPad Mini 5th Gen(Wifi + Cellular)"},
    {"iPad11,1", "iPad Mini 5th Gen(Wifi)"},
    {"iPad8,12", "iPad PRO 12.9(Wifi + Cellular)"},
    {"iPad8,11", "iPad PRO 12.9(Wifi)"},
    {"iPad8,10", "iPad PRO 11(Wifi + Cellular)"},
    {"iPad8,9", "iPad PRO 11(Wifi)"},
    {"iPad7,6", "iPad 6th Gen(Wifi + Cellular)"},
    {"iPad7,5", "iPad 6th Gen(Wifi)"},
    {"iPad7,4", "iPad PRO 10.5(Wifi + Cellular)"},
    {"iPad7,3", "iPad PRO 10.5(Wifi)"},
    {"iPad7,2", "iPad PRO 12.9 2nd Gen(Wifi + Cellular)"},
    {"iPad7,1", "iPad PRO 12.9 2nd Gen(Wifi)"},
    {"iPad6,12", "iPad 5th Gen(Wifi + Cellular)"},
    {"iPad6,11", "iPad 5th Gen(Wifi)"},
    {"iPad6,8", "iPad PRO 12.9 1st Gen(Wifi + Cellular)"},
    {"iPad6,7", "iPad PRO 12.9 1st Gen(Wifi)"},
    {"iPad6,4", "iPad PRO 9.7(Wifi + Cellular)"},
    {"iPad6,3", "iPad PRO 9.7(Wifi)"},
    {"iPad5,4", "iPad Air 2(Cellular)"},
    {"iPad5,3", "iPad Air 2(Wifi)"},
    {"iPad5,2", "iPad Mini 4 (Cellular)"},
    {"iPad5,1", "iPad Mini 4 (Wifi)"},
    {"iPad4,9", "iPad Mini 3 (Cellular)"},
    {"iPad4,8", "iPad Mini 3 (Cellular)"},
    {"iPad4,7", "iPad Mini 3 (Wifi)"},
    {"iPad4,6", "iPad Mini 2 (Cellular)"},
    {"iPad4,5", "iPad Mini 2 (Cellular)"},
    {"iPad4,4", "iPad Mini 2 (Wifi)"},
    {"iPad4,3", "iPad Air (Cellular)"},
    {"iPad4,2", "iPad Air (Cellular)"},
    {"iPad4,1", "iPad Air (Wifi)"},
    {"iPad3,6", "iPad 4 (GSM+CDMA)"},
    {"iPad3,5", "iPad 4 (GSM)"},
    {"iPad3,4", "iPad 4 (Wifi)"},
    {"iPad3,3", "iPad 3 (GSM)"},
    {"iPad3,2", "iPad 3 (GSM+CDMA)"},
    {"iPad3,1", "iPad 3 (Wifi)"},
    {"iPad2,7", "iPad Mini (GSM+CDMA)"},
    {"iPad2,6", "iPad Mini (GSM)"},
    {"iPad2,5", "iPad Mini (Wifi)"},
    {"iPad2,4", "iPad 2 (Wifi)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,1", "iPad 2 (Wifi)"},
    {"iPad1,1", "iPad"},
};

}  // namespace

// The model matters only for the simulator identifiers; a table match ignores it. The result is a
// fresh string that does not refer to either argument.
std::string DeviceModelNameForIdentifier(std::string_view identifier, std::string_view model) {
  for (const ModelName& row : kModelNames) {
    // The whole identifier must match, including case and the number after the comma: "iPhone10,3"
    // gives "iPhone X", and "iPad1,1" cannot be taken for "iPad11,1". A prefix comparison would
    // make the row order decide the result.
    if (row.identifier == identifier) return std::string(row.name);
  }
  // No row holds these two identifiers, so they always get here. With "x86_64" and the model
  // "iPad" the answer is "iPad Simulator"; an empty model leaves just " Simulator", with its
  // leading space.
  if (identifier == "i386" || identifier == "x86_64") {
    std::string name(model);
    name += " Simulator";
    return name;
  }
  // An identifier the table lacks, such as "aarch64", stays visible to the caller instead of
  // turning into an error or a generic name. An empty identifier matches no row and gives an empty
  // text.
  return std::string(identifier);
}

// Counts rows, not distinct names: "iPhone11,6" and "iPhone11,4" count as two although both mean
// "iPhone XS Max". The simulator identifiers are not included. The count follows the array by
// itself when rows are added or removed.
std::size_t DeviceModelNameTableSize() { return std::size(kModelNames); }

}  // namespace platform
