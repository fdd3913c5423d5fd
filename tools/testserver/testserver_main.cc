// nerova-testserver: runs the local test service on 127.0.0.1 until SIGINT
// or SIGTERM, after printing its ports and the user it serves (the user's
// secrets are not printed; a demo gets its ticket in-process). Besides the
// built-in commands and the object store it answers the ID conversions, the
// data reports, the quality reports and the sensitive-word list, and serves
// the quality-probe targets. With --quic its anycast address list names the
// QUIC port alone, so clients use QUIC (they must trust the test CA, which
// is written to the file named by quic_ca_file).
//
//   nerova-testserver [--quic]
//   sso_port=40123
//   quic_port=40128
//   quic_ca_file=/tmp/nerova-testserver-ca-<pid>.pem
//   http_port=40124
//   anycast_url=http://127.0.0.1:40124/anycast
//   http_dns_url=http://127.0.0.1:40124/d?id=1
//   object_store_port=40125
//   quality_tcp_port=40126
//   quality_http_port=40127
//   tiny_id=123456
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "testing/server/id_service.h"
#include "testing/server/quality_probe_targets.h"
#include "testing/server/quality_test_handler.h"
#include "testing/server/report_handler.h"
#include "testing/server/sensitive_word_service.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_object_store.h"
#include "testing/server/test_service.h"
#include "testing/server/test_user.h"

int main(int argc, char** argv) {
  const bool use_quic = argc > 1 && std::string(argv[1]) == "--quic";
  // Block the stop signals before the service's threads start, so they
  // inherit the mask and only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  nerova::testing::TestService service;
  if (!service.Start()) {
    std::fprintf(stderr, "nerova-testserver: cannot bind 127.0.0.1\n");
    return 1;
  }
  // The user ID / tiny ID conversions of the service's user.
  nerova::testing::IDService ids(&service);
  // The demo's data reports are answered and kept for the life of the
  // process.
  nerova::testing::ReportHandler reports(&service);
  // A small sensitive-word list for every scene, under a cache key of this
  // run: one blocking word, one masked word, one masked pattern.
  nerova::testing::SensitiveWordService words(&service);
  std::random_device random;
  std::string key;
  for (int i = 0; i < 16; ++i) key += "0123456789abcdef"[random() % 16];
  words.SetList(1, key, 0xff,
                {{1, 1, "badword", 1, ""}, {2, 1, "darn", 2, "****"}, {3, 2, "spa+m", 2, "***"}});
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
  // The object store and its signature commands are part of the service.
  std::printf(
      "sso_port=%u\nhttp_port=%u\nanycast_url=%s\nhttp_dns_url=%s\nobject_store_port=%u\nquality_tcp_port=%u\n"
      "quality_http_port=%u\ntiny_id=%llu\n",
      static_cast<unsigned>(service.sso_port()), static_cast<unsigned>(service.http_port()),
      service.anycast_url().c_str(), service.http_dns_url().c_str(),
      static_cast<unsigned>(service.object_store().port()), static_cast<unsigned>(quality_targets.tcp_port()),
      static_cast<unsigned>(quality_targets.http_port()), static_cast<unsigned long long>(service.user().tiny_id));
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  std::printf("stopping on signal %d\n", received);
  quality_targets.Stop();
  service.Stop();
  std::remove(ca_file.c_str());
  return 0;
}
