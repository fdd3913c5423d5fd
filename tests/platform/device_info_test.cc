#include "platform/system/device_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/system/app_directories.h"
#include "platform/system/device_model_name.h"

namespace platform {
namespace {

TEST(AppDirectoriesTest, FoldersFollowTheHomeDirectory) {
  SetHomeDirectory("/srv/app/home/");
  EXPECT_EQ(GetHomeDirectory(), "/srv/app/home");
  EXPECT_EQ(GetDataDirectory(), "/srv/app/home/Documents/com_ormel_nerova_data/");
  EXPECT_EQ(GetLogDirectory(), "/srv/app/home/Library/Caches/com_ormel_nerova_log/");

  SetHomeDirectory("");  // back to $HOME
  const char* env = std::getenv("HOME");
  if (env != nullptr && env[0] != '\0') {
    std::string home = env;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    if (home == "/") home.clear();
    EXPECT_EQ(GetDataDirectory(), home + "/Documents/com_ormel_nerova_data/");
  }
}

TEST(DeviceInfoTest, PlatformAndDeviceTypeRules) {
  EXPECT_EQ(GetPlatform(), 3u);
  struct Case {
    const char* model;
    int idiom;
    uint32_t type;
  } cases[] = {
      {"iPad", 0, 1002},    {"iPad", 1, 1002}, {"iPhone", 1, 1002},
      {"iPhone", 0, 1000},  {"ipad", 0, 1000}, {"iPad ", 0, 1000}, {"x86_64", 2, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceTypeFor(c.model, c.idiom), c.type) << c.model << " " << c.idiom;
  }

  // The process-wide facts honour the settable model and idiom.
  EXPECT_EQ(GetDeviceModel(), GetMachineIdentifier());
  EXPECT_EQ(GetUserInterfaceIdiom(), 0);
  EXPECT_EQ(GetDeviceType(), DeviceTypeFor(GetMachineIdentifier(), 0));
  SetUserInterfaceIdiom(1);
  EXPECT_EQ(GetDeviceType(), 1002u);
  SetUserInterfaceIdiom(0);
  SetDeviceModel("iPad");
  EXPECT_EQ(GetDeviceType(), 1002u);
  SetDeviceModel("");
  EXPECT_EQ(GetDeviceModel(), GetMachineIdentifier());
}

TEST(DeviceInfoTest, ModelNameTable) {
  EXPECT_EQ(DeviceModelNameTableSize(), 97u);
  struct Case {
    const char* identifier;
    const char* model;
    const char* name;
  } cases[] = {
      {"iPhone14,3", "iPhone", "iPhone 13 Pro Max"},
      {"iPhone13,1", "iPhone", "iPhone 12 Mini"},
      {"iPhone12,8", "iPhone", "iPhone SE (2nd Gen)"},
      {"iPhone11,6", "iPhone", "iPhone XS Max"},
      {"iPhone11,4", "iPhone", "iPhone XS Max"},
      {"iPhone5,2", "iPhone", "iPhone 5 (CDMA)"},
      {"iPhone1,2", "iPhone", "iPhone 3G"},
      {"iPhone1,1", "iPhone", "iPhone 1G"},
      {"iPod7,1", "iPod touch", "iPod touch 6G"},
      {"iPad11,4", "iPad", "iPad Air 3rd Gen(Wifi + Cellular)"},
      {"iPad8,12", "iPad", "iPad PRO 12.9(Wifi + Cellular)"},
      {"iPad4,9", "iPad", "iPad Mini 3 (Cellular)"},
      {"iPad4,8", "iPad", "iPad Mini 3 (Cellular)"},
      {"iPad1,1", "iPad", "iPad"},
      {"x86_64", "iPad", "iPad Simulator"},
      {"i386", "iPhone", "iPhone Simulator"},
      {"iPhone99,1", "iPhone", "iPhone99,1"},
      {"aarch64", "aarch64", "aarch64"},
      {"", "iPhone", ""},
      {"iPhone11", "iPhone", "iPhone11"},  // no prefix matching
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DeviceModelNameForIdentifier(c.identifier, c.model), c.name) << c.identifier;
  }
  EXPECT_EQ(GetDeviceModelName(), DeviceModelNameForIdentifier(GetMachineIdentifier(), GetDeviceModel()));
}

TEST(DeviceInfoTest, SystemVersion) {
  EXPECT_FALSE(GetSystemVersion().empty());
  EXPECT_EQ(GetSystemVersion(), GetSystemVersion());
  EXPECT_EQ(ParseOsReleaseVersionId("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n"), "12");
  EXPECT_EQ(ParseOsReleaseVersionId("VERSION_ID=22.04\r\n"), "22.04");
  EXPECT_EQ(ParseOsReleaseVersionId("VERSION_ID='3.19.1'"), "3.19.1");
  EXPECT_EQ(ParseOsReleaseVersionId("ID=arch\nBUILD_ID=rolling\n"), "");
  EXPECT_EQ(ParseOsReleaseVersionId("MY_VERSION_ID=1\n"), "");
}

}  // namespace
}  // namespace platform
