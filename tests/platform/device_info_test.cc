#include "platform/system/device_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/system/app_directories.h"
#include "platform/system/device_model_name.h"

namespace platform {
namespace {

// Sets or unsets an environment variable for its scope and puts back the
// value it had, so that no other test sees the change.
class ScopedEnvironment {
 public:
  // |value| null unsets |name|.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    if (old != nullptr) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    if (old_.has_value()) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The phone's data and caches folders are the XDG data and cache homes; an
// unset, empty or relative variable means its default under the home
// directory, which the app may set.
TEST(AppDirectoriesTest, FoldersFollowTheXdgBaseDirectories) {
  struct Case {
    const char* data_home;   // $XDG_DATA_HOME, null: unset
    const char* cache_home;  // $XDG_CACHE_HOME, null: unset
    const char* data;
    const char* log;
  } cases[] = {
      {nullptr, nullptr, "/srv/app/home/.local/share/com_ormel_nerova_data/",
       "/srv/app/home/.cache/com_ormel_nerova_log/"},
      {"", "", "/srv/app/home/.local/share/com_ormel_nerova_data/", "/srv/app/home/.cache/com_ormel_nerova_log/"},
      {"/var/lib/user/", "/var/cache/user", "/var/lib/user/com_ormel_nerova_data/",
       "/var/cache/user/com_ormel_nerova_log/"},
      {"relative/data", "./cache", "/srv/app/home/.local/share/com_ormel_nerova_data/",
       "/srv/app/home/.cache/com_ormel_nerova_log/"},
      {"~/data", nullptr, "/srv/app/home/.local/share/com_ormel_nerova_data/",
       "/srv/app/home/.cache/com_ormel_nerova_log/"},
      {"/", "/tmp/c", "/com_ormel_nerova_data/", "/tmp/c/com_ormel_nerova_log/"},
  };
  SetHomeDirectory("/srv/app/home/");
  EXPECT_EQ(GetHomeDirectory(), "/srv/app/home");
  for (const Case& c : cases) {
    ScopedEnvironment data_home("XDG_DATA_HOME", c.data_home);
    ScopedEnvironment cache_home("XDG_CACHE_HOME", c.cache_home);
    EXPECT_EQ(GetDataDirectory(), c.data) << (c.data_home != nullptr ? c.data_home : "(unset)");
    EXPECT_EQ(GetLogDirectory(), c.log) << (c.cache_home != nullptr ? c.cache_home : "(unset)");
  }

  SetHomeDirectory("");  // back to $HOME
  ScopedEnvironment home("HOME", "/home/someone/");
  ScopedEnvironment data_home("XDG_DATA_HOME", nullptr);
  ScopedEnvironment cache_home("XDG_CACHE_HOME", nullptr);
  EXPECT_EQ(GetDataDirectory(), "/home/someone/.local/share/com_ormel_nerova_data/");
  EXPECT_EQ(GetLogDirectory(), "/home/someone/.cache/com_ormel_nerova_log/");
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
