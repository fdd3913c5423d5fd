// The login tickets in the configuration file: their secrets are sealed with
// a key kept out of the file (the app's database key, or the installation
// key in its own 0600 file), old files with clear secrets are rewritten
// sealed, and what does not open loads as no ticket.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/system_config_codec.h"
#include "core/storage/config/ticket_keyring.h"
#include "platform/base/file_util.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace {

constexpr uint32_t kSystemConfigTicketAppId = 1400000002u;
// The length is given because the key begins with a zero byte: built from the bare literal, the
// string would end there and be empty. The 12 bytes are 0x00, 0x01, the nine of key-bytes, and
// 0xff, so the key has to travel as raw bytes, not as text.
const std::string kD2Key("\x00\x01key-bytes\xff", 12);

class SystemConfigTicketLineCollector : public im::IMLogObserver {
 public:
  void OnLog(int, const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

class SystemConfigTicketTest : public ::testing::Test {
 public:
  // Has to match the name Init uses for this folder and app id, here nerova_config_1400000002,
  // because the tests read, damage and replace the file directly.
  std::string Path() const { return dir_.path() + "/nerova_config_" + std::to_string(kSystemConfigTicketAppId); }
  std::string KeyPath() const { return TicketKeyring::KeyFilePath(dir_.path()); }

  std::string Read(const std::string& path) const {
    std::string contents;
    base::ReadFileToString(path, &contents);
    return contents;
  }

 protected:
  // Tickets differ in the user id alone, so ExpectSecrets serves for alice as well as for bob.
  static SystemConfig::TicketPtr Ticket(const std::string& user_id) {
    auto ticket = SystemConfig::MakeEmptyTicket();
    ticket->sdk_app_id = kSystemConfigTicketAppId;
    ticket->user_id = user_id;
    ticket->tiny_id = 0x123456789ull;
    ticket->a2 = "A2-SECRET";
    ticket->d2 = "D2-SECRET";
    ticket->d2_key = kD2Key;
    return ticket;
  }

  // Saves a record holding alice's ticket, sealed with |app_key| (the
  // installation key when empty).
  void SaveAlice(const std::string& app_key = std::string()) {
    SystemConfig config;
    config.Init(kSystemConfigTicketAppId, dir_.path(), false);
    // The key has to be set before the save, which seals the ticket with the key known at that
    // moment; set afterwards, it would leave the ticket under the installation key.
    if (!app_key.empty()) config.SetDBEncryptKey(app_key);
    config.SetLoginUserTicket(Ticket("alice"));
    ASSERT_TRUE(config.InternalSave());
  }

  void ExpectNoSecretIn(const std::string& bytes) const {
    // For the D2 key the search uses its printable middle: the whole key as a C string would end
    // at its leading zero byte, and an empty needle is found in any text.
    for (const char* secret : {"A2-SECRET", "D2-SECRET", "key-bytes"}) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
    }
  }

  static void ExpectSecrets(const SystemConfig::TicketPtr& ticket) {
    // A failed ASSERT returns from this helper alone; it keeps the lines below from reading
    // through a null ticket, while the calling test goes on.
    ASSERT_NE(ticket, nullptr);
    EXPECT_EQ(ticket->tiny_id, 0x123456789ull);
    EXPECT_EQ(ticket->a2, "A2-SECRET");
    EXPECT_EQ(ticket->d2, "D2-SECRET");
    EXPECT_EQ(ticket->d2_key, kD2Key);
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
};

TEST_F(SystemConfigTicketTest, SecretsAreSealedUnderAKeyFileOfTheUserOnly) {
  SaveAlice();
  ExpectNoSecretIn(Read(Path()));

  struct stat st;
  ASSERT_EQ(::stat(KeyPath().c_str(), &st), 0);
  // The mask drops the file type bits from st_mode; 0600 leaves reading and writing to the owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, static_cast<off_t>(TicketKeyring::kInstallationKeyLength));
  // Kept for the comparison at the end: a load or a save that made a new key would leave tickets
  // sealed earlier unreadable.
  const std::string key = Read(KeyPath());

  // Opened again, with the same key file, also after a rewrite.
  for (int round = 0; round < 2; ++round) {
    // The first round opens what SaveAlice wrote, the second what the first round's InternalSave
    // wrote.
    SystemConfig loaded;
    ASSERT_TRUE(loaded.Init(kSystemConfigTicketAppId, dir_.path(), false));
    ExpectSecrets(loaded.GetTicket("alice"));
    ASSERT_TRUE(loaded.InternalSave());
    ExpectNoSecretIn(Read(Path()));
  }
  EXPECT_EQ(Read(KeyPath()), key);
}

TEST_F(SystemConfigTicketTest, AnOldFileWithClearSecretsLoadsAndIsRewrittenSealed) {
  // The entry is put together by hand under the clear-text field names, because a save through
  // SystemConfig would seal the secrets.
  base::Value dict(base::Value::Type::DICTIONARY);
  base::Value tickets(base::Value::Type::LIST);
  base::Value entry(base::Value::Type::DICTIONARY);
  entry.SetUint32Key("uint32_sdk_app_id", kSystemConfigTicketAppId);
  entry.SetStringKey("string_user_id", "alice");
  entry.SetUint64Key("uint64_tiny_id", 0x123456789ull);
  entry.SetStringKey("string_a2", "A2-SECRET");
  entry.SetStringKey("string_d2", "D2-SECRET");
  entry.SetStringKey("string_d2_key", kD2Key);
  tickets.Append(std::move(entry));
  dict.SetKey("rpt_ticket_info", std::move(tickets));
  // A setting unrelated to tickets; the last check finds 77 again, which shows that the rewrite
  // carries the rest of the file along.
  dict.SetUint32Key("uint32_log_last_upload_time", 77);
  auto buffer = SystemConfigCodec::Encode(dict);
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(base::WriteFileAtomically(
      Path(), std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size())));
  // Shows that the encoding leaves a clear secret findable in the bytes; without this, the later
  // search for secrets would prove nothing.
  ASSERT_NE(Read(Path()).find("A2-SECRET"), std::string::npos);

  SystemConfig config;
  ASSERT_TRUE(config.Init(kSystemConfigTicketAppId, dir_.path(), false));
  ExpectSecrets(config.GetTicket("alice"));
  // Rewritten during the load, not at the next change.
  EXPECT_FALSE(config.IsSavePending());
  ExpectNoSecretIn(Read(Path()));

  // Reads the rewritten file, so the secrets now come from their sealed form.
  SystemConfig loaded;
  ASSERT_TRUE(loaded.Init(kSystemConfigTicketAppId, dir_.path(), false));
  ExpectSecrets(loaded.GetTicket("alice"));
  EXPECT_EQ(loaded.GetLogLastUploadTime(), 77u);
}

// Rewrites the file through |change| of its first ticket entry.
template <typename Change>
void ChangeFirstTicketEntry(const std::string& path, Change change) {
  // Decodes, changes and encodes again instead of patching the file's bytes, so the file as a
  // whole stays well formed and the ticket entry is the one thing that differs.
  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(path, &bytes));
  base::Value dict = SystemConfigCodec::Decode(im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size()));
  ASSERT_TRUE(dict.is_dict());
  base::Value* tickets = dict.FindListKey("rpt_ticket_info");
  ASSERT_TRUE(tickets != nullptr && !tickets->GetList().empty());
  change(&tickets->GetList()[0]);
  auto buffer = SystemConfigCodec::Encode(dict);
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(base::WriteFileAtomically(
      path, std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size())));
}

TEST_F(SystemConfigTicketTest, TicketsThatDoNotOpenLoadAsNoTicketAndLogOnlyLengths) {
  struct Case {
    const char* name;
    std::function<void(SystemConfigTicketTest*)> damage;
  } cases[] = {
      {"another installation key",
       [](SystemConfigTicketTest* t) {
         // The sealed ticket stays intact here; it is the key beside it that no longer fits.
         ASSERT_TRUE(base::WriteFileAtomically(t->KeyPath(), std::string(32, 'k')));
       }},
      {"installation key file lost",
       [](SystemConfigTicketTest* t) { ASSERT_TRUE(base::DeleteFile(t->KeyPath())); }},
      {"a changed byte",
       [](SystemConfigTicketTest* t) {
         ChangeFirstTicketEntry(t->Path(), [](base::Value* entry) {
           // XOR with 0x40 flips one bit of the middle byte and keeps the length, so the size
           // gives no hint of the damage.
           std::string* sealed = entry->FindStringKey("string_sealed_secrets");
           ASSERT_NE(sealed, nullptr);
           (*sealed)[sealed->size() / 2] ^= 0x40;
         });
       }},
      {"moved to another account",
       [](SystemConfigTicketTest* t) {
         // The sealed bytes are untouched. That they must not open under the new name shows that a
         // seal is bound to its account, so a ticket cannot be handed to another user by editing
         // the id.
         ChangeFirstTicketEntry(t->Path(),
                                [](base::Value* entry) { entry->SetStringKey("string_user_id", "bob"); });
       }},
      {"cut short",
       [](SystemConfigTicketTest* t) {
         ChangeFirstTicketEntry(t->Path(), [](base::Value* entry) {
           std::string* sealed = entry->FindStringKey("string_sealed_secrets");
           ASSERT_NE(sealed, nullptr);
           // Five bytes are fewer than the A2 secret alone has, so opening must cope with a value
           // that cannot be complete.
           sealed->resize(5);
         });
       }},
  };
  for (const Case& c : cases) {
    // Saved before the observer is attached, so the collected lines come from the load of the
    // damaged state.
    SaveAlice();
    c.damage(this);
    SystemConfigTicketLineCollector collector;
    Logger* logger = Logger::GetInstance();
    int old_level = logger->log_level();
    logger->SetLogLevel(kLogTest);
    logger->SetConsoleLogEnabled(false);
    logger->SetLogObserver(&collector);

    SystemConfig config;
    // Init still succeeds: a ticket that does not open counts as absent and does not make the
    // configuration unusable.
    EXPECT_TRUE(config.Init(kSystemConfigTicketAppId, dir_.path(), false)) << c.name;
    EXPECT_TRUE(config.GetStoredTickets().empty()) << c.name;
    EXPECT_EQ(config.GetLoginUserTicket(), nullptr) << c.name;
    EXPECT_EQ(config.GetTicket("alice"), nullptr) << c.name;
    EXPECT_EQ(config.GetTicket("bob"), nullptr) << c.name;

    // The logger is a process-wide object and the collector a local of this round, so it is
    // detached before it goes out of scope.
    logger->SetLogObserver(nullptr);
    logger->SetLogLevel(old_level);
    logger->SetConsoleLogEnabled(true);
    bool saw_failure = false;
    for (const std::string& line : collector.lines) {
      ExpectNoSecretIn(line);
      // Both parts have to stand in the same line: the failure is reported together with the size
      // of the sealed value.
      if (line.find("open sealed ticket failed") != std::string::npos &&
          line.find("sealed_size:") != std::string::npos) {
        saw_failure = true;
      }
    }
    EXPECT_TRUE(saw_failure) << c.name;
    // Both files go, so that the next case starts from a new key and a new record instead of the
    // damaged ones.
    base::DeleteFile(Path());
    base::DeleteFile(KeyPath());
  }
}

TEST_F(SystemConfigTicketTest, TicketsSealedWithTheAppKeyWaitForIt) {
  SaveAlice("app-database-key");
  ExpectNoSecretIn(Read(Path()));
  // The installation key plays no part: losing its file loses nothing.
  ASSERT_TRUE(base::DeleteFile(KeyPath()));

  {
    // The engine sets the database key after the file is read.
    SystemConfig config;
    ASSERT_TRUE(config.Init(kSystemConfigTicketAppId, dir_.path(), false));
    EXPECT_EQ(config.GetTicket("alice"), nullptr);
    // A save before the key arrives keeps the waiting ticket as it was.
    config.SetLoginUserTicket(Ticket("bob"));
    ASSERT_TRUE(config.InternalSave());
    // Setting the key is what opens the waiting ticket: there is no second Init between this line
    // and the next.
    config.SetDBEncryptKey("app-database-key");
    ExpectSecrets(config.GetTicket("alice"));
    // Alice's ticket was stored before bob's.
    auto stored = config.GetStoredTickets();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]->user_id, "alice");
    // Opening alice's ticket late must not make her the login user again; bob was set after her.
    EXPECT_EQ(config.GetLoginUserTicket()->user_id, "bob");
  }
  {
    SystemConfig config;
    ASSERT_TRUE(config.Init(kSystemConfigTicketAppId, dir_.path(), false));
    // Bob's ticket was sealed with the installation key of that launch.
    ExpectSecrets(config.GetTicket("bob"));
    config.SetDBEncryptKey("app-database-key");
    ExpectSecrets(config.GetTicket("alice"));
  }
  {
    SystemConfig config;
    ASSERT_TRUE(config.Init(kSystemConfigTicketAppId, dir_.path(), false));
    // A wrong key leaves alice's ticket closed and does not touch bob's, which is sealed with the
    // installation key.
    config.SetDBEncryptKey("another-key");
    EXPECT_EQ(config.GetTicket("alice"), nullptr);
    EXPECT_NE(config.GetTicket("bob"), nullptr);
  }
}

}  // namespace
