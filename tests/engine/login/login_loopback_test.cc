// The login codecs and the ticket-exchange packer against the test
// service's login side over real loopback connections: the client's long
// connection carries what the codecs encode, the service reads it with its
// own code, and what it answers must decode on the client. Covers the key
// agreement with the service's own key (given to the client through the
// custom-server setting), the back-signature round, expired and wrong
// signatures, online, heartbeat, offline, and kick-out with its
// acknowledgement for several users and devices.
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/engine/login/codec/heartbeat_codec.h"
#include "core/engine/login/codec/kickout_notify_codec.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/engine/login/codec/open_a2d2_online_codec.h"
#include "core/engine/login/codec/open_a2d2_packer.h"
#include "core/foundation/crypto/key_settings.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/device_info.h"
#include "core/model/settings/network_info.h"
#include "core/network/connection/long_connection.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "testing/server/login_service.h"
#include "testing/server/test_service.h"
#include "testing/support/task_environment.h"
#include "testing/support/test_server_key.h"
#include "tests/engine/login/login_bytes.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using login_bytes::Buffer;
using login_bytes::Str;
using nerova::testing::LoginService;
using nerova::testing::TestService;
using nerova::testing::TestUser;

// The callback that Send binds fills this in. |done| is separate from |code| because 0 is both the
// starting value of |code| and the code of a successful answer.
struct LoopbackAnswer {
  bool done = false;
  int32_t code = 0;
  std::string message;
  NQCopyOnWriteBuffer body;
};

// Keeps kick-out bodies as received, for the test to decode. Pushes of other commands are ignored,
// so an empty |kickouts| says nothing about them.
class PushListener : public LongConnectionListener {
 public:
  void OnUserSigExpired() override { ++sig_expired; }
  void OnReceivePush(const std::string& command, const NQCopyOnWriteBuffer& body) override {
    if (command == KickoutNotifyCodec::kCommand) kickouts.push_back(body);
  }
  int sig_expired = 0;
  std::vector<NQCopyOnWriteBuffer> kickouts;
};

// What a ticket exchange gave the client.
struct LoopbackLogin {
  // Exchange fills these fields in stages and returns at the first failure. A nonzero code here
  // means the answer was not decoded, and the fields below keep their defaults.
  int32_t sso_code = 0;
  // Set by the packer once sso_code is 0. A value of 180 is the back-signature round, after which
  // the same packer can try again.
  int32_t unpack_code = 0;
  std::string unpack_message;
  // Comes from the decrypted ticket response, and is 99999 if that has no such field. It is also 0
  // when the exchange stopped earlier, so look at sso_code and unpack_code first.
  uint32_t error_code = 0;
  std::string error_message;
  uint64_t tiny_id = 0;
  std::string a2, d2, d2_key;
  uint32_t encrypt_type = 0;
  // Still encoded, for OnlineCodec to decode. It is taken from the answer before the ticket
  // package is unpacked.
  NQCopyOnWriteBuffer online_answer;
};

// Runs the client's codecs and connections against a service in the same process. Exchange fetches
// tickets, Adopt makes them current in the shared configuration, and requests such as OnlineResult
// then go out under them.
class LoginLoopbackTest : public ::testing::Test {
 protected:
  // The order matters: Configure reads the started service's port and login_'s public key, and
  // packer_ agrees its keys under the settings Configure has made.
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    login_ = std::make_unique<LoginService>(&service_);
    // Reports success and writes nothing, so what the configuration saves through it never reaches
    // the disk.
    config_->SetFileWriter([](const std::string&, std::string_view) { return true; });
    Configure("dev-1", SystemConfig::MakeEmptyTicket());
    alice_ = login_->AddUser("alice", "alice-sig");
    packer_.Init();
    // A fatal failure in SetUp keeps the test body from running, so no test sends requests without
    // a client key.
    ASSERT_EQ(packer_.client_public_key().size(), 25u);
  }

  // The listeners were locals of the test body and are gone by now, so the connections that point
  // to them go first, before anything else can run. login_ holds a pointer to service_ and is
  // released before the service stops.
  void TearDown() override {
    connections_.clear();
    // The configuration is one instance for the whole process. What a test leaves in it would be
    // seen by the next one, so the ticket and network state are put back to empty as well.
    config_->Reset();
    config_->SetLoginUserTicket(SystemConfig::MakeEmptyTicket());
    config_->SetNetworkInfo(im::NetworkInfo());
    login_.reset();
    service_.Stop();
  }

  // The client's configuration: the service as its custom server (address
  // and public key), a connected network, |device_id| and |ticket|. The
  // device ID sticks once set, so the configuration is reset first.
  void Configure(const std::string& device_id, const SystemConfig::TicketPtr& ticket) {
    config_->Reset();
    im::ServerInfoSetting custom;
    // The port is read from the running service at each call, so Configure needs service_ started
    // and login_ in place.
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
    custom.server_public_key = login_->public_key_hex();
    config_->SetCustomServerInfo(custom);
    im::DeviceInfo device;
    device.device_id = device_id;
    device.device_code = 3;
    config_->SetDeviceInfo(device);
    im::NetworkInfo network;
    network.network_status = 2;
    config_->SetNetworkInfo(network);
    config_->SetLoginUserTicket(ticket);
  }

  // The current ticket is fetched before Configure resets the configuration, and Configure sets it
  // again at its end, so the device changes and the login stays.
  void SetDevice(const std::string& device_id) { Configure(device_id, config_->GetLoginUserTicket()); }

  // A connected long connection with its own listener.
  LongConnection* Connect(PushListener* listener) {
    // The vector owns the connection through a unique_ptr, so the raw pointer returned stays valid
    // when a later Connect grows the vector, until TearDown clears it.
    connections_.push_back(std::make_unique<LongConnection>(env_.GetMockTickClock()));
    LongConnection* connection = connections_.back().get();
    // Added before Open, so that the listener is in place for whatever the connection reports from
    // its start.
    connection->AddListener(listener);
    connection->Open();
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value. After a failed connect the test therefore goes on with an unconnected connection.
    EXPECT_TRUE(env_.RunUntil([&] { return connection->IsConnected(); }));
    return connection;
  }

  // Turns the asynchronous send into a blocking call by running the task environment until the
  // callback has come. Use it just for commands the service answers; a kick-out acknowledgement,
  // for example, has no answer to wait for.
  LoopbackAnswer Send(LongConnection* connection, const std::string& command, const NQCopyOnWriteBuffer& body) {
    LoopbackAnswer answer;
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand(command);
    packet->SetBody(body);
    // The callback writes through a pointer to this frame's |answer|, which is why Send waits for
    // it before returning.
    connection->Send(std::move(packet),
                     base::BindOnce(
                         [](LoopbackAnswer* a, int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
                           a->done = true;
                           a->code = code;
                           a->message = message;
                           a->body = std::move(body);
                         },
                         &answer));
    EXPECT_TRUE(env_.RunUntil([&] { return answer.done; })) << command;
    return answer;
  }

  // One ticket exchange, decoded as far as it goes.
  LoopbackLogin Exchange(LongConnection* connection, const TestUser& user, const std::string& user_sig,
                 OpenA2D2Packer* packer = nullptr) {
    // A member cannot be a default argument, so null stands for packer_. Successive exchanges then
    // share one packer, which is how a back-signature from one reply gets into the next request.
    if (packer == nullptr) packer = &packer_;
    LoopbackLogin out;
    auto request = OpenA2D2OnlineCodec().EncodeRequest(user.sdk_app_id, user.user_id, user_sig);
    EXPECT_TRUE(request);
    LoopbackAnswer answer = Send(connection, OpenA2D2OnlineCodec::kCommand, packer->Pack(*request));
    out.sso_code = answer.code;
    // An expired signature can end here: sso_code then holds the service's code while unpack_code
    // and error_code are still 0.
    if (answer.code != 0) return out;
    NQCopyOnWriteBuffer package, plain;
    OpenA2D2OnlineCodec().DecodeResponse(answer.body, &package, &out.online_answer);
    out.unpack_code = packer->Unpack(package, &plain, &out.unpack_message);
    if (out.unpack_code != 0) return out;
    base::Value result =
        OpenA2D2OnlineCodec().DecodeTicketResponse(plain, &out.tiny_id, &out.a2, &out.d2, &out.d2_key,
                                                   &out.encrypt_type);
    // 99999 stands for a missing field, so that an undecodable response cannot pass for the
    // success code 0.
    out.error_code = result.FindUint32Key("error_code").value_or(99999);
    out.error_message = *result.FindStringKey("error_message");
    return out;
  }

  // Makes the exchanged tickets the client's current ones.
  void Adopt(const TestUser& user, const LoopbackLogin& login) {
    // The new ticket is filled in completely before it is set, so the configuration never holds
    // one with the fields of two logins.
    SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
    ticket->sdk_app_id = user.sdk_app_id;
    ticket->user_id = user.user_id;
    ticket->tiny_id = login.tiny_id;
    ticket->a2 = login.a2;
    ticket->d2 = login.d2;
    ticket->d2_key = login.d2_key;
    ticket->encrypt_type = login.encrypt_type;
    config_->SetLoginUserTicket(ticket);
  }

  // Logs |user| in on |connection| and adopts the tickets.
  void LogIn(LongConnection* connection, const TestUser& user) {
    // The assertions below return from this helper alone: on failure the old ticket stays current
    // and the calling test continues.
    LoopbackLogin login = Exchange(connection, user, user.user_sig);
    ASSERT_EQ(login.unpack_code, 0) << login.unpack_message;
    ASSERT_EQ(login.error_code, 0u) << login.error_message;
    Adopt(user, login);
  }

  // Goes online or, with |online| false, offline as the user of the current ticket, whichever
  // connection carries it. Adopt the right user's ticket first. Returns the server's result code,
  // or 99999 if the answer has none.
  uint32_t OnlineResult(LongConnection* connection, bool online, bool kick_flag = false) {
    auto body = OnlineCodec().EncodeRequest(config_->GetLoginUserTicket()->tiny_id, online, kick_flag);
    LoopbackAnswer answer = Send(connection, OnlineCodec::kCommand, *body);
    EXPECT_EQ(answer.code, 0);
    uint32_t server_time = 0, interval = 0, port = 0;
    std::string ip, status;
    base::Value result = OnlineCodec().Decode(answer.body, &server_time, &interval, &ip, &port, &status);
    return result.FindUint32Key("error_code").value_or(99999);
  }

  SystemConfig* config_ = SystemConfig::GetInstance();
  // Declared before the service and the connections, so it is destroyed after them; the
  // connections use its mock clock.
  base::test::TaskEnvironment env_;
  TestService service_;
  std::unique_ptr<LoginService> login_;
  TestUser alice_;
  // Agrees its keys once, in SetUp. A test that replaces login_ or changes the server key
  // afterwards needs a packer of its own to agree with the new key.
  OpenA2D2Packer packer_;
  std::vector<std::unique_ptr<LongConnection>> connections_;
};

TEST_F(LoginLoopbackTest, TicketExchangeGivesATicketTheServiceAccepts) {
  PushListener listener;
  LongConnection* connection = Connect(&listener);
  // Set before the exchange, because the ticket answer already carries the online answer in which
  // both values are expected.
  login_->SetHeartbeatInterval(45);
  login_->SetCustomStatus("busy");
  LoopbackLogin login = Exchange(connection, alice_, "alice-sig");
  ASSERT_EQ(login.sso_code, 0);
  ASSERT_EQ(login.unpack_code, 0);
  EXPECT_EQ(login.unpack_message, "success");
  ASSERT_EQ(login.error_code, 0u) << login.error_message;
  EXPECT_EQ(login.error_message, "OK");
  EXPECT_EQ(login.tiny_id, alice_.tiny_id);
  EXPECT_GT(login.tiny_id, 9999u);
  EXPECT_EQ(login.a2, alice_.a2);
  EXPECT_EQ(login.d2, alice_.d2);
  EXPECT_EQ(login.d2_key, alice_.d2_key);
  EXPECT_EQ(login.encrypt_type, 1u);

  // The embedded online request put the device online.
  uint32_t server_time = 0, interval = 0, port = 0;
  std::string ip, status;
  base::Value online = OnlineCodec().Decode(login.online_answer, &server_time, &interval, &ip, &port, &status);
  EXPECT_EQ(online.FindUint32Key("error_code"), 0u);
  EXPECT_EQ(interval, 45u);
  EXPECT_EQ(ip, "127.0.0.1");
  EXPECT_NE(port, 0u);
  EXPECT_EQ(status, "busy");
  EXPECT_GT(server_time, 1600000000u);
  EXPECT_TRUE(login_->IsOnline("alice", "dev-1"));

  // Requests under the new ticket are understood: heartbeat, then offline.
  Adopt(alice_, login);
  LoopbackAnswer heartbeat = Send(connection, HeartbeatCodec::kCommand, *HeartbeatCodec().EncodeRequest());
  ASSERT_EQ(heartbeat.code, 0);
  base::Value beat = HeartbeatCodec().Decode(heartbeat.body, &interval, &ip, &port);
  EXPECT_EQ(beat.FindUint32Key("error_code"), 0u);
  EXPECT_EQ(interval, 45u);
  EXPECT_EQ(login_->heartbeats(), 1u);

  // Works because Adopt has made alice's ticket current: the request takes its tiny ID from there.
  EXPECT_EQ(OnlineResult(connection, false), 0u);
  EXPECT_FALSE(login_->IsOnline("alice", "dev-1"));
  ASSERT_EQ(login_->offlines().size(), 1u);
  EXPECT_FALSE(login_->offlines()[0].kick_flag);
}

// The first exchange gives no ticket but leaves a back-signature in packer_; the second sends the
// same user and signature and succeeds because the packer adds it.
TEST_F(LoginLoopbackTest, BacksigRoundThenLoginWithTheBacksig) {
  PushListener listener;
  LongConnection* connection = Connect(&listener);
  login_->SetRequireBacksig(true);
  LoopbackLogin first = Exchange(connection, alice_, "alice-sig");
  EXPECT_EQ(first.unpack_code, 180);
  EXPECT_EQ(first.unpack_message, "rollback");
  EXPECT_TRUE(packer_.HasBacksig());
  EXPECT_FALSE(login_->IsOnline("alice", "dev-1"));

  LoopbackLogin second = Exchange(connection, alice_, "alice-sig");
  ASSERT_EQ(second.unpack_code, 0) << second.unpack_message;
  EXPECT_EQ(second.error_code, 0u);
  EXPECT_EQ(second.tiny_id, alice_.tiny_id);
  EXPECT_TRUE(login_->IsOnline("alice", "dev-1"));

  // A packer with a back-signature the service never issued is refused
  // with a reply byte.
  OpenA2D2Packer stranger;
  // Fixed keys in place of Init, so that the test can seal a reply with the same 16-byte key and
  // the packer will open it.
  stranger.SetKeysForTesting(std::string(16, 'k'), std::string(25, '\x02'));
  std::string message;
  NQCopyOnWriteBuffer plain;
  // The explicit length 5 keeps the zero bytes, at which a plain C string would end. Be16(4) is
  // the length of "fake", so the two have to change together.
  const std::string sealed = login_bytes::TeaSeal(std::string("\xB4\x00\x00\x0A\x00", 5) + login_bytes::Be16(1) +
                                                       login_bytes::Be16(0x0172) + login_bytes::Be16(4) + "fake",
                                                   std::string(16, 'k'));
  // The length field counts the whole frame: 1 byte of start, 2 of length and 17 zeros make 20,
  // then the sealed part and 1 closing byte. A sealed part of 32 bytes would give 53.
  const std::string forged_reply = "\x02" + login_bytes::Be16(static_cast<uint16_t>(20 + sealed.size() + 1)) +
                                   std::string(17, '\0') + sealed + "\x03";
  // Fatal on failure, because the exchange below proves something only if the packer has taken in
  // the forged back-signature.
  ASSERT_EQ(stranger.Unpack(Buffer(forged_reply), &plain, &message), 180);
  LoopbackLogin refused = Exchange(connection, alice_, "alice-sig", &stranger);
  // Exchange sets this code after an sso_code of 0, so the refusal came in the reply itself and
  // not as a transport error.
  EXPECT_EQ(refused.unpack_code, 1);
}

TEST_F(LoginLoopbackTest, WrongAndExpiredSignatures) {
  PushListener listener;
  LongConnection* connection = Connect(&listener);
  // The refusal is inside the ticket response: the package arrives and decrypts, and error_code
  // carries the result. An unknown user, below, gets the same code as a wrong signature.
  LoopbackLogin wrong = Exchange(connection, alice_, "not-alice-sig");
  EXPECT_EQ(wrong.error_code, LoginService::kUserSigMismatchCode);
  EXPECT_EQ(wrong.tiny_id, 0u);
  TestUser stranger = alice_;
  stranger.user_id = "nobody";
  EXPECT_EQ(Exchange(connection, stranger, "alice-sig").error_code, LoginService::kUserSigMismatchCode);

  // The service can report expiry in two ways. First it is the answer's sso code, which the
  // connection also passes to its listener; after SetExpiredAnswer it is an error code inside a
  // ticket response whose sso code is 0.
  login_->SetUserSigExpired("alice", true);
  LoopbackLogin expired = Exchange(connection, alice_, "alice-sig");
  EXPECT_EQ(expired.sso_code, LoginService::kUserSigExpiredSsoCode);
  EXPECT_EQ(listener.sig_expired, 1);

  login_->SetExpiredAnswer(LoginService::ExpiredAnswer::kTicketCode);
  expired = Exchange(connection, alice_, "alice-sig");
  EXPECT_EQ(expired.sso_code, 0);
  EXPECT_EQ(expired.error_code, LoginService::kUserSigExpiredTicketCode);
  EXPECT_EQ(expired.error_message, "usersig expired");
  EXPECT_FALSE(login_->IsOnline("alice", "dev-1"));

  // Neither the refusals nor the expiry leave anything behind: the same signature and packer log
  // in once the flag is lifted.
  login_->SetUserSigExpired("alice", false);
  EXPECT_EQ(Exchange(connection, alice_, "alice-sig").error_code, 0u);
}

TEST_F(LoginLoopbackTest, KickOutIsPushedAndAcknowledged) {
  PushListener listener;
  LongConnection* connection = Connect(&listener);
  LogIn(connection, alice_);
  ASSERT_TRUE(login_->IsOnline("alice", "dev-1"));

  // The returned value identifies this kick-out: it comes back as the push's first field, and the
  // acknowledgement has to repeat it. 0 would mean that no session was found. The arguments 2 and
  // 3 return as kick type and platform.
  const uint32_t value = login_->KickOut("alice", "", 2, 3);
  ASSERT_NE(value, 0u);
  ASSERT_TRUE(env_.RunUntil([&] { return !listener.kickouts.empty(); }));
  uint32_t field_1 = 0, kick_type = 0, platform = 0;
  KickoutNotifyCodec::Decode(listener.kickouts[0], &field_1, &kick_type, &platform);
  EXPECT_EQ(field_1, value);
  EXPECT_EQ(kick_type, 2u);
  EXPECT_EQ(platform, 3u);
  // The session ended with the kick-out itself; the acknowledgement has not been sent yet.
  EXPECT_FALSE(login_->IsOnline("alice", "dev-1"));

  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(KickoutNotifyCodec::kCommand);
  packet->SetBody(*KickoutNotifyCodec::EncodeAck(field_1));
  // Sent directly with an empty callback, since Send would wait for an answer that does not come.
  // The service's own record shows the arrival instead.
  connection->Send(std::move(packet), SsoResponseCallback());
  ASSERT_TRUE(env_.RunUntil([&] { return !login_->acks().empty(); }));
  EXPECT_EQ(login_->acks()[0].user_id, "alice");
  EXPECT_EQ(login_->acks()[0].value, value);
  EXPECT_EQ(login_->acks()[0].field_2, 1u);
  // The acknowledgement is not answered, so no second kick-out arrives.
  EXPECT_EQ(OnlineResult(connection, false, true), 0u);
  // The offline request went out after the acknowledgement on the same connection and has been
  // answered, so a repeated kick-out would have had time to show up.
  EXPECT_EQ(listener.kickouts.size(), 1u);
  EXPECT_TRUE(login_->offlines().back().kick_flag);
}

TEST_F(LoginLoopbackTest, SeveralUsersAndDevices) {
  // With this set, a login ends the same user's session on another device. It works per user:
  // alice and bob are both online as dev-1 below.
  login_->SetSingleDevice(true);
  PushListener first_listener, second_listener;
  LongConnection* first = Connect(&first_listener);
  LongConnection* second = Connect(&second_listener);

  LogIn(first, alice_);
  const TestUser bob = login_->AddUser("bob", "bob-sig");
  EXPECT_NE(bob.tiny_id, alice_.tiny_id);
  // This also makes bob's ticket the current one in place of alice's, which is why alice's has to
  // be adopted again further down.
  LogIn(second, bob);
  EXPECT_TRUE(login_->IsOnline("alice", "dev-1"));
  EXPECT_TRUE(login_->IsOnline("bob", "dev-1"));
  ASSERT_EQ(login_->Sessions().size(), 2u);

  // Kicking bob reaches only bob's connection.
  ASSERT_NE(login_->KickOut("bob", "dev-1", 1, 2), 0u);
  ASSERT_TRUE(env_.RunUntil([&] { return !second_listener.kickouts.empty(); }));
  EXPECT_TRUE(first_listener.kickouts.empty());
  EXPECT_TRUE(login_->IsOnline("alice", "dev-1"));
  EXPECT_EQ(login_->KickOut("bob", "dev-1", 1, 2), 0u) << "no session left";

  // Alice logs in on a second device: the first is pushed out, and its
  // next online request learns it was replaced. (One process holds one
  // current ticket, which opens the pushes of both connections: alice's,
  // before the push can arrive.)
  LoopbackLogin tickets;
  // LogIn does not hand out the tickets it adopted, so they are rebuilt from the service's record
  // of alice, which holds the same values.
  tickets.tiny_id = alice_.tiny_id;
  tickets.a2 = alice_.a2;
  tickets.d2 = alice_.d2;
  tickets.d2_key = alice_.d2_key;
  tickets.encrypt_type = alice_.encrypt_type;
  Adopt(alice_, tickets);
  SetDevice("dev-2");
  // Runs over the connection bob used, so the kick-out of dev-1 arrives on the other one, where
  // alice first logged in.
  LogIn(second, alice_);
  EXPECT_TRUE(login_->IsOnline("alice", "dev-2"));
  EXPECT_FALSE(login_->IsOnline("alice", "dev-1"));
  ASSERT_TRUE(env_.RunUntil([&] { return !first_listener.kickouts.empty(); }));
  // Changes the device ID but keeps the ticket from the dev-2 login, so the request below comes
  // from alice as dev-1.
  SetDevice("dev-1");
  EXPECT_EQ(OnlineResult(first, true), OnlineCodec::kKickedOffByOtherCode);
  // A new login on the first device takes it back.
  LogIn(first, alice_);
  EXPECT_TRUE(login_->IsOnline("alice", "dev-1"));
  EXPECT_FALSE(login_->IsOnline("alice", "dev-2"));
}

TEST_F(LoginLoopbackTest, ClientWithTheWrongServerKeyIsRefused) {
  PushListener listener;
  LongConnection* connection = Connect(&listener);
  // A service with another key pair: the agreed keys differ.
  login_.reset();
  // The old service was released first; assigning over it would build the new one while the old
  // one was still attached to service_. packer_ is not initialised again and keeps the keys agreed
  // with the old one.
  login_ = std::make_unique<LoginService>(&service_);
  LoopbackLogin login = Exchange(connection, alice_, "alice-sig");
  // The refusal is an sso code, so Exchange stops before it unpacks anything.
  EXPECT_EQ(login.sso_code, LoginService::kBadPackageCode);
  EXPECT_FALSE(login_->IsOnline("alice", "dev-1"));
}

}  // namespace

namespace {

TEST_F(LoginLoopbackTest, BuiltInServerKeyPairServesAClientWithDefaultSettings) {
  login_.reset();
  login_ = std::make_unique<LoginService>(&service_, nerova::testing::kTestServerPrivateKeyHex);
  // Checks the premise: unless the private key matches the client's default public key, the two
  // sides would agree on different keys and the login below would fail.
  EXPECT_EQ(login_->public_key_hex(), KeySettings::Default(KeyId::kServerPublicKey));

  // A custom server without a key of its own: the built-in key is used.
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
  config_->SetCustomServerInfo(custom);
  config_->AdjustDefaultServerInfo();
  // packer_ agreed its keys in SetUp with the first service's key, so a new packer is initialised
  // after the settings have changed.
  OpenA2D2Packer packer;
  packer.Init();
  PushListener listener;
  LongConnection* connection = Connect(&listener);
  LoopbackLogin login = Exchange(connection, alice_, "alice-sig", &packer);
  EXPECT_EQ(login.unpack_code, 0) << login.unpack_message;
  EXPECT_EQ(login.tiny_id, alice_.tiny_id);
}

}  // namespace
