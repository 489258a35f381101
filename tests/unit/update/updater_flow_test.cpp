#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

#include "net/http/http_client.hpp"
#include "net/http/http_engine.hpp"
#include "support/loopback_http_server.hpp"
#include "support/loopback_tls_server.hpp"
#include "update/program_replace.hpp"
#include "update/update_error.hpp"
#include "update/updater.hpp"
#include "update_signing.hpp"

namespace korvesta::update {
namespace {

using korvesta::testing::read_file;
using korvesta::testing::TempFolder;
using korvesta::testing::write_file;

std::string ok_reply(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
  nlohmann::json platforms;
  platforms["linux-x86_64"] = {{"url", url}, {"signature", signature}};
  return nlohmann::json{
      {"version", version}, {"notes", "n"}, {"pub_date", "2026-12-20T00:00:00Z"}, {"platforms", platforms}}
      .dump();
}

// One loopback update server, an engine trusting its CA, and an installed program to replace.
class UpdaterFlow : public ::testing::Test {
 protected:
  UpdaterFlow()
      : certificates_(test::make_test_certificates()),
        server_(certificates_, [this](const std::string& target) { return answer(target); }),
        client_(engine_, {.follow_redirects = true, .use_system_proxy = false}) {
    engine_.trust_test_ca(certificates_.ca_pem);
    write_file(program(), kOldProgram);
    ::chmod(program().c_str(), 0751);
  }

  std::string answer(const std::string& target) {
    std::lock_guard lock(mutex_);
    const auto found = replies_.find(target);
    return found != replies_.end()
               ? found->second
               : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
  void serve(const std::string& target, std::string reply) {
    std::lock_guard lock(mutex_);
    replies_[target] = std::move(reply);
  }

  UpdaterConfig config(const std::string& current = "0.2.1") const {
    return {server_.url("/downloads/korvesta/latest.json"), key_.configured(), current};
  }
  std::filesystem::path program() const { return installed_.path() / "bin" / "korvesta"; }
  std::filesystem::path downloads() const { return installed_.path() / "data" / "updates"; }

  template <typename Awaitable>
  auto run(Awaitable awaitable) {
    boost::asio::io_context context;
    auto future = boost::asio::co_spawn(context, std::move(awaitable), boost::asio::use_future);
    context.run();
    return future.get();
  }

  std::optional<UpdateOffer> check(const UpdaterConfig& with) {
    return run(check_for_update(client_, with, std::chrono::milliseconds(15'000)));
  }

  // Installs what the manifest offers; "ok" or the error's text.
  std::string install(const UpdateOffer& offer, DownloadEvents events = {}) {
    try {
      run(download_and_install(client_, config(), offer, downloads(), program(), std::move(events)));
    } catch (const UpdateError& error) {
      return error.what();
    }
    return "ok";
  }

  UpdateOffer offer_of(const std::string& archive, const std::string& signature) {
    serve("/archive.tar.gz", ok_reply(archive));
    return {"0.3.0", "", "", server_.url("/archive.tar.gz"), signature};
  }

  static constexpr const char* kOldProgram = "old program";
  test::TestCertificates certificates_;
  std::mutex mutex_;
  std::map<std::string, std::string> replies_;
  test::LoopbackTlsServer server_;
  net::HttpEngine engine_;
  net::HttpClient client_;
  testing::MinisignKey key_;
  TempFolder installed_;
};

TEST_F(UpdaterFlow, OffersOnlyANewerVersion) {
  const struct {
    const char* offered;
    bool expected;
  } cases[] = {{"0.2.2", true}, {"1.0.0", true}, {"0.2.1", false}, {"0.2.0", false}, {"0.2.1-rc.1", false}};
  for (const auto& c : cases) {
    serve("/downloads/korvesta/latest.json", ok_reply(manifest(c.offered, "https://h/a.tar.gz", "s")));
    const auto offer = check(config());
    EXPECT_EQ(offer.has_value(), c.expected) << c.offered;
    if (offer) {
      EXPECT_EQ(offer->version, c.offered);
    }
  }
}

TEST_F(UpdaterFlow, CheckFailuresSayWhatWasWrong) {
  auto failure = [&](const UpdaterConfig& with) {
    try {
      check(with);
    } catch (const UpdateError& error) {
      return std::string(error.what());
    }
    return std::string("ok");
  };
  auto plain = config();
  plain.endpoint = "http://127.0.0.1:1/downloads/korvesta/latest.json";
  EXPECT_EQ(failure(plain), "updater: the update endpoint is not https: " + plain.endpoint);
  plain.endpoint.clear();
  EXPECT_EQ(failure(plain), "updater: no update endpoint is configured");
  EXPECT_EQ(failure(config()), "updater: the update server answered HTTP 404 Not Found");
  serve("/downloads/korvesta/latest.json", ok_reply(manifest("0.3.0", "http://h/a.tar.gz", "s")));
  EXPECT_EQ(failure(config()), "updater: the update archive's address is not https: http://h/a.tar.gz");
  // A manifest that arrives over plain http after a redirect is refused as well.
  test::LoopbackHttpServer plain_server([](const test::RecordedRequest&) {
    return test::reply(200, {}, manifest("0.3.0", "https://h/a.tar.gz", "s"));
  });
  const std::string plain_url = plain_server.url("/latest.json");
  serve("/downloads/korvesta/latest.json",
        "HTTP/1.1 302 Found\r\nLocation: " + plain_url + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(failure(config()), "updater: the update server was redirected away from https: " + plain_url);
}

TEST_F(UpdaterFlow, InstallsAVerifiedArchiveKeepingTheMode) {
  for (const bool prehashed : {true, false}) {
    SCOPED_TRACE(prehashed ? "pre-hashed" : "plain");
    write_file(program(), kOldProgram);
    const std::string new_program = "new program " + std::string(100'000, 'p');
    const auto archive = testing::make_tar_gz({{"korvesta", new_program}});
    std::optional<std::uint64_t> announced;
    std::uint64_t received = 0;
    bool finished = false;
    EXPECT_EQ(install(offer_of(archive, key_.sign(archive, prehashed)),
                      {[&](auto length) { announced = length; }, [&](auto chunk) { received += chunk; },
                       [&] { finished = true; }}),
              "ok");
    EXPECT_EQ(read_file(program()), new_program);
    struct stat info {};
    ASSERT_EQ(::stat(program().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_EQ(announced, archive.size());
    EXPECT_EQ(received, archive.size());
    EXPECT_TRUE(finished);
    EXPECT_TRUE(std::filesystem::is_empty(downloads())) << "the download is removed once installed";
  }
}

TEST_F(UpdaterFlow, RefusedArchivesReplaceNothing) {
  const auto archive = testing::make_tar_gz({{"korvesta", "new program"}});
  const auto tampered = testing::make_tar_gz({{"korvesta", "evil program"}});
  const testing::MinisignKey stranger;
  const std::string cut = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(archive.size()) +
                          "\r\nConnection: close\r\n\r\n" + archive.substr(0, archive.size() / 2);
  struct Case {
    const char* name;
    std::string reply;
    std::string signature;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"tampered archive", ok_reply(tampered), key_.sign(archive, true),
       "updater: the update's signature does not match the downloaded archive"},
      {"another key", ok_reply(archive), stranger.sign(archive, true),
       "updater: the update is signed by another key ("},
      {"truncated download", cut, key_.sign(archive, true), "updater: cannot download the update: "},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       key_.sign(archive, true), "updater: the update download answered HTTP 404 Not Found"},
  };
  for (const auto& c : cases) {
    serve("/archive.tar.gz", c.reply);
    const auto result = install({"0.3.0", "", "", server_.url("/archive.tar.gz"), c.signature});
    EXPECT_EQ(result.substr(0, c.expected.size()), c.expected) << c.name << ": " << result;
    EXPECT_EQ(read_file(program()), kOldProgram) << c.name;
    EXPECT_TRUE(!std::filesystem::exists(downloads()) || std::filesystem::is_empty(downloads())) << c.name;
  }
}

// A program installed for all users lives in a folder its user cannot write.
TEST(ProgramReplace, AFolderThatCannotBeWrittenChangesNothing) {
  TempFolder folder;
  const auto program = folder.path() / "bin" / "korvesta";
  write_file(program, "old");
  ::chmod(program.parent_path().c_str(), 0555);
  ::chmod(folder.path().c_str(), 0755);
  // Root writes anywhere, so the attempt is made as an unprivileged user.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    try {
      replace_program(program, "new");
    } catch (const UpdateError& error) {
      const std::string text = error.what();
      ::_exit(text.starts_with("updater: cannot write to the program's folder " +
                               program.parent_path().string() + ": Permission denied")
                  ? 0
                  : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod(program.parent_path().c_str(), 0755);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  EXPECT_EQ(read_file(program), "old");
}

}  // namespace
}  // namespace korvesta::update
