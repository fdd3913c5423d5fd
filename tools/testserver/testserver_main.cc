// nerova-testserver: runs the local test service on 127.0.0.1, with its
// login side, the ID conversions, the data reports, the quality reports,
// the sensitive-word list, the messages with their pushes and read
// positions (MessageWorld), and the object store, and the quality-probe
// targets beside it, after printing what a client needs to reach it (the
// ports, the app ID and the login side's public key; no secret is printed),
// then "ready".
//
//   nerova-testserver [--commands] [--single-device] [--quic] [--help]
//   quic_port=40128
//   quic_ca_file=/tmp/nerova-testserver-ca-<pid>.pem
//   sso_port=40123
//   http_port=40124
//   anycast_url=http://127.0.0.1:40124/anycast
//   http_dns_url=http://127.0.0.1:40124/d?id=1
//   object_store_port=40125
//   quality_tcp_port=40126
//   quality_http_port=40127
//   sdk_app_id=1400000001
//   public_key=04...
//   tiny_id=123456
//   ready
//
// Without --commands it runs until SIGINT or SIGTERM. With --commands it
// reads one command a line on its standard input (see
// testserver_commands.h and message_world_commands.h) and answers each with one line; "quit" or the end
// of the input stops it, so a parent that dies takes the server with it.
// --single-device: a user's login on one device kicks out its others.
// --quic: the anycast address list names the QUIC port alone, so clients
// use QUIC (they must trust the test CA, written to quic_ca_file).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "testing/server/login_world.h"
#include "testing/server/message_world.h"
#include "testing/server/message_world_commands.h"
#include "testing/server/quality_probe_targets.h"
#include "testing/server/quality_test_handler.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_object_store.h"
#include "testing/support/line_command.h"
#include "tools/testserver/testserver_commands.h"

namespace {

constexpr char kHelp[] =
    "usage: nerova-testserver [--commands] [--single-device] [--quic] [--help]\n"
    "\n"
    "Runs a local test service of libnerova on 127.0.0.1 (ephemeral ports), for\n"
    "trying an app and for tests. It prints what a client needs, then \"ready\":\n"
    "\n"
    "  sso_port=N        the long connection: the port of \"setCustomServerInfo\"\n"
    "                    ({\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\n"
    "                    \"port\":N}],\"serverPublicKey\":\"<public_key>\"})\n"
    "  public_key=HEX    the login side's public key: \"serverPublicKey\" above\n"
    "  sdk_app_id=N      the app ID to pass to V2KEVManager::InitSDK\n"
    "  quic_port, quic_ca_file, http_port, anycast_url, http_dns_url,\n"
    "  object_store_port, quality_tcp_port, quality_http_port, tiny_id:\n"
    "                    the service's other sides, used by tests\n"
    "\n"
    "A user logs in with a user ID and a user signature: the credential that an\n"
    "app's own server issues for the user, and that this service compares with\n"
    "the one it was given. No user exists at start; with --commands, type\n"
    "\n"
    "  add_user <user ID> <user signature>   (answer: user id=<ID> tiny_id=<n>)\n"
    "\n"
    "and the user can log in with that signature (any text without spaces).\n"
    "\n"
    "  --commands        read one command a line on standard input and answer\n"
    "                    each with one line: add_user, single_device on|off,\n"
    "                    expire <user> on|off, reset, kick <user> [device],\n"
    "                    sessions, acks, offlines, add_group <group> <type>\n"
    "                    <user>..., deliver_c2c <from> <to> [text=<word>], ...;\n"
    "                    \"quit\" or the end of the input stops the service\n"
    "                    (without it, the service runs until SIGINT or SIGTERM)\n"
    "  --single-device   a user's login on one device kicks out its others\n"
    "  --quic            clients are pointed at the QUIC port (they must trust\n"
    "                    the test CA in quic_ca_file)\n"
    "  --help            this text\n"
    "\n"
    "Everything lives in memory and goes when the service stops. Signatures are\n"
    "never printed.\n";

void PrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  bool commands = false;
  bool single_device = false;
  bool use_quic = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--commands") == 0) {
      commands = true;
    } else if (std::strcmp(argv[i], "--single-device") == 0) {
      single_device = true;
    } else if (std::strcmp(argv[i], "--quic") == 0) {
      use_quic = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    } else {
      std::fprintf(stderr, "nerova-testserver: unknown option %s\n%s", argv[i], kHelp);
      return 2;
    }
  }
  // Block the stop signals before the service's threads start, so they
  // inherit the mask and only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (!commands) pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  nerova::testing::LoginWorld world;
  if (!world.Start()) {
    std::fprintf(stderr, "nerova-testserver: cannot bind 127.0.0.1\n");
    return 1;
  }
  world.login().SetSingleDevice(single_device);
  // Stopped with the world below, before it goes.
  nerova::testing::MessageWorld messages(&world);
  // A small sensitive-word list for every scene, under a cache key of this
  // run: one blocking word, one masked word, one masked pattern.
  std::random_device random;
  std::string key;
  for (int i = 0; i < 16; ++i) key += "0123456789abcdef"[random() % 16];
  world.words().SetList(1, key, 0xff,
                        {{1, 1, "badword", 1, ""}, {2, 1, "darn", 2, "****"}, {3, 2, "spa+m", 2, "***"}});
  nerova::testing::TestService& service = world.service();
  // Quality reports are answered and kept; the probe targets listen beside.
  nerova::testing::QualityTestHandler quality(&service);
  nerova::testing::QualityProbeTargets quality_targets;
  if (!quality_targets.Start()) {
    std::fprintf(stderr, "nerova-testserver: cannot bind the quality-probe targets on 127.0.0.1\n");
    return 1;
  }
  if (use_quic) service.SetAddressListUsesQuic(true);
  const std::string ca_file = "/tmp/nerova-testserver-ca-" + std::to_string(getpid()) + ".pem";
  {
    std::ofstream ca(ca_file);
    ca << nerova::testing::TestQuicCertificates::Default().ca_pem;
  }
  std::printf("quic_port=%u\nquic_ca_file=%s\n", static_cast<unsigned>(service.quic_port()), ca_file.c_str());
  std::printf(
      "sso_port=%u\nhttp_port=%u\nanycast_url=%s\nhttp_dns_url=%s\nobject_store_port=%u\nquality_tcp_port=%u\n"
      "quality_http_port=%u\nsdk_app_id=%u\npublic_key=%s\ntiny_id=%llu\n",
      static_cast<unsigned>(service.sso_port()), static_cast<unsigned>(service.http_port()),
      service.anycast_url().c_str(), service.http_dns_url().c_str(),
      static_cast<unsigned>(service.object_store().port()), static_cast<unsigned>(quality_targets.tcp_port()),
      static_cast<unsigned>(quality_targets.http_port()), world.sdk_app_id(), world.public_key_hex().c_str(),
      static_cast<unsigned long long>(service.user().tiny_id));
  PrintLine("ready");

  if (commands) {
    TestServerCommands interpreter(&world);
    nerova::testing::MessageWorldCommands message_commands(&messages);
    std::string line;
    bool quit = false;
    while (!quit && std::getline(std::cin, line)) {
      const nerova::testing::LineCommand command = nerova::testing::LineCommand::Parse(line);
      if (command.name().empty()) continue;
      std::string answer;
      if (!message_commands.Handles(command, &answer)) answer = interpreter.Run(command, &quit);
      PrintLine(answer);
    }
  } else {
    int received = 0;
    sigwait(&signals, &received);
    std::printf("stopping on signal %d\n", received);
  }
  quality_targets.Stop();
  world.Stop();
  std::remove(ca_file.c_str());
  return 0;
}
