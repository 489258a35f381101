#include <gtest/gtest.h>

#include "net/http/http_client.hpp"
#include "net/http/http_engine.hpp"
#include "support/loopback_tls_server.hpp"

namespace korvesta::net {
namespace {

TEST(HttpTls, ServerCertificateIsVerifiedAgainstTheTrustedCas) {
  const test::TestCertificates certificates = test::make_test_certificates();
  test::LoopbackTlsServer server(certificates, "secure");
  // An engine of its own, so the test CA never reaches the shared clients.
  HttpEngine engine;
  HttpClient client(engine, {.follow_redirects = true, .use_system_proxy = false});

  try {
    fetch_blocking(client, {"GET", server.url("/")}, kSendBodyLimit);
    ADD_FAILURE() << "an unknown issuer was accepted";
  } catch (const HttpTransferError& error) {
    EXPECT_EQ(error.stage(), HttpFailureStage::Sending);
    EXPECT_NE(error.text().find("certificate"), std::string::npos) << error.text();
  }
  EXPECT_EQ(server.answered(), 0u);

  engine.trust_test_ca(certificates.ca_pem);
  HttpResponse response = fetch_blocking(client, {"GET", server.url("/hello")}, kSendBodyLimit);
  EXPECT_EQ(response.head.status, 200);
  EXPECT_EQ(response.body, "secure");
  EXPECT_EQ(response.head.final_url, server.url("/hello"));
  EXPECT_EQ(server.answered(), 1u);
}

}  // namespace
}  // namespace korvesta::net
