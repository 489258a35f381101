#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include <fstream>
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

std::string redirect_to(const std::string& url) {
  return "HTTP/1.1 302 Found\r\nLocation: " + url + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// The names in a folder; none when it does not exist.
std::vector<std::string> entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
    names.push_back(entry.path().filename().string());
  return names;
}

// A size from /proc/self/status ("VmRSS", "VmHWM"), in MiB.
std::uint64_t status_mib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(key) && line[key.size()] == ':')
      return std::stoull(line.substr(key.size() + 1)) / 1024;
  throw std::runtime_error("no " + std::string(key) + " in /proc/self/status");
}

// Starts a new measure of the process's peak resident size; answers the size it starts from.
std::uint64_t reset_peak_resident() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return status_mib("VmRSS");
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
  // curl's refusal of a scheme the update client does not allow.
  inline static const std::string kPlainRefused = "Protocol \"http\" not supported or disabled in libcurl";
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
  serve("/downloads/korvesta/latest.json",
        ok_reply(manifest("1." + std::string(100'000, '9') + ".0", "https://h/a.tar.gz", "s")));
  EXPECT_EQ(failure(config()), "updater: the update manifest's version is longer than 64 characters");
  const std::string longest = "1.0.0-" + std::string(58, 'a');
  serve("/downloads/korvesta/latest.json", ok_reply(manifest(longest, "https://h/a.tar.gz", "s")));
  EXPECT_EQ(check(config())->version, longest);
  // A redirect to plain http is refused before anything is sent in clear.
  test::LoopbackHttpServer plain_server([](const test::RecordedRequest&) {
    return test::reply(200, {}, manifest("0.3.0", "https://h/a.tar.gz", "s"));
  });
  serve("/downloads/korvesta/latest.json", redirect_to(plain_server.url("/latest.json")));
  EXPECT_EQ(failure(config()), "updater: cannot fetch the update manifest: " + kPlainRefused);
  EXPECT_EQ(plain_server.connections(), 0u);
}

// Outside input reaches an error text cut to its first 200 characters.
TEST_F(UpdaterFlow, ErrorsQuoteLittleOfWhatCameFromOutside) {
  const std::string filler(100'000, 'Z');
  auto refusal = [&](const std::string& manifest_text) {
    serve("/downloads/korvesta/latest.json", ok_reply(manifest_text));
    try {
      check(config());
    } catch (const UpdateError& error) {
      return std::string(error.what());
    }
    return std::string("ok");
  };
  const std::string archive = testing::make_tar_gz({{"korvesta", "new program"}});
  const std::string long_comment = "korvesta " + std::string(1000, 'Z');
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"address", refusal(manifest("0.3.0", "http://h/" + filler, "s")),
       "updater: the update archive's address is not https: http://h/" + std::string(191, 'Z') + "…"},
      {"parser", refusal(R"({"version":")" + filler),
       "updater: the update manifest is not JSON: parse error at line 1, column "},
      {"trusted comment", install(offer_of(archive, key_.sign(archive, true, long_comment))),
       "updater: the update offered as version 0.3.0 is signed as \"korvesta " + std::string(191, 'Z') +
           "…\" (its trusted comment must name \"korvesta 0.3.0\")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.substr(0, c.expected.size()), c.expected) << c.name;
    EXPECT_LE(std::count(c.text.begin(), c.text.end(), 'Z'), 200) << c.name << ": " << c.text.size();
    EXPECT_NE(c.text.find("Z…"), std::string::npos) << c.name;
  }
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
  test::LoopbackHttpServer plain([&](const test::RecordedRequest&) { return test::reply(200, {}, archive); });
  struct Case {
    std::string name;
    std::string reply;
    std::string signature;
    std::string expected;
    std::string offered = "0.3.0";
  };
  // A well-signed archive of the given tar stream.
  const auto signed_tar = [&](const char* name, const std::string& tar, const std::string& expected) {
    const auto gzipped = testing::gzip_with_zeros(tar);
    return Case{name, ok_reply(gzipped), key_.sign(gzipped, true), expected};
  };
  const auto program_member = testing::tar_member("korvesta", '0', "new program");
  const std::string none = "updater: the update archive holds no program named \"korvesta\"";
  const std::string too_large = "updater: the update archive unpacks to more than the size allowed";
  constexpr std::uint64_t kBombZeros = 600u << 20;
  const auto bomb = testing::gzip_with_zeros(program_member + testing::tar_end(), kBombZeros);
  const std::vector<Case> cases = {
      {"tampered archive", ok_reply(tampered), key_.sign(archive, true),
       "updater: the update's signature does not match the downloaded archive"},
      {"another key", ok_reply(archive), stranger.sign(archive, true),
       "updater: the update is signed by another key ("},
      {"truncated download", cut, key_.sign(archive, true), "updater: cannot download the update: "},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
       key_.sign(archive, true), "updater: the update download answered HTTP 404 Not Found"},
      // The trusted comment names the version the archive installs as.
      {"older build offered as newer", ok_reply(archive), key_.sign(archive, true, "korvesta 0.1.0"),
       "updater: the update offered as version 9.9.9 is signed as \"korvesta 0.1.0\" "
       "(its trusted comment must name \"korvesta 9.9.9\")",
       "9.9.9"},
      {"another version", ok_reply(archive), key_.sign(archive, false, "korvesta 0.2.0"),
       "updater: the update offered as version 0.3.0 is signed as \"korvesta 0.2.0\" "
       "(its trusted comment must name \"korvesta 0.3.0\")"},
      {"no version", ok_reply(archive), key_.sign(archive, true, "release"),
       "updater: the update offered as version 0.3.0 is signed as \"release\" "
       "(its trusted comment must name \"korvesta 0.3.0\")"},
      {"version only as part of a word", ok_reply(archive), key_.sign(archive, true, "korvesta 0.3.0-rc.1"),
       "updater: the update offered as version 0.3.0 is signed as \"korvesta 0.3.0-rc.1\""},
      {"another product", ok_reply(archive), key_.sign(archive, true, "other 0.3.0"),
       "updater: the update offered as version 0.3.0 is signed as \"other 0.3.0\""},
      // Unpacking fails after the download: it goes too, and so does a half-written program.
      signed_tar("no program", testing::tar_member("README", '0', "notes") + testing::tar_end(), none),
      signed_tar("symbolic link", testing::tar_member("korvesta", '2', "") + testing::tar_end(), none),
      signed_tar("hard link", testing::tar_member("korvesta", '1', "") + testing::tar_end(), none),
      signed_tar("device", testing::tar_member("korvesta", '3', "") + testing::tar_end(), none),
      signed_tar("folder", testing::tar_member("korvesta/", '5', "") + testing::tar_end(), none),
      signed_tar("outside the archive", testing::tar_member("../korvesta", '0', "x") + testing::tar_end(),
                 none),
      signed_tar("empty program", testing::tar_member("korvesta", '0', "") + testing::tar_end(),
                 "updater: the program in the update archive is empty"),
      signed_tar("program cut short", testing::tar_member("korvesta", '0', "new", 100'000).substr(0, 515),
                 "updater: the update archive is cut short"),
      signed_tar("program too large", testing::tar_member("korvesta", '0', "", 600u << 20).substr(0, 512),
                 "updater: the program in the update archive is too large"),
      signed_tar("member past the bound", testing::tar_member("padding", '0', "", 600u << 20).substr(0, 512),
                 too_large),
      // tar -x would leave the last of them.
      signed_tar("two programs",
                 program_member + testing::tar_member("korvesta", '0', "evil program") + testing::tar_end(),
                 "updater: the update archive holds more than one \"korvesta\""),
      {"gzip bomb", ok_reply(bomb), key_.sign(bomb, true), too_large},
      // Nothing goes out in clear, not even the first request after a redirect.
      {"redirect to plain http", redirect_to(plain.url("/a.tar.gz")), key_.sign(archive, true),
       "updater: cannot download the update: " + kPlainRefused},
  };
  // Bound of the resident size an install may add at its peak while refusing (a bomb unpacks to 528 MiB).
  constexpr std::uint64_t kMaxPeakGrowthMiB = 700;
  for (const auto& c : cases) {
    serve("/archive.tar.gz", c.reply);
    const auto resident = reset_peak_resident();
    const auto result = install({c.offered, "", "", server_.url("/archive.tar.gz"), c.signature});
    const auto peak = status_mib("VmHWM");
    EXPECT_LT(peak - std::min(peak, resident), kMaxPeakGrowthMiB)
        << c.name << ": " << resident << " to " << peak;
    EXPECT_EQ(result.substr(0, c.expected.size()), c.expected) << c.name << ": " << result;
    EXPECT_EQ(read_file(program()), kOldProgram) << c.name;
    EXPECT_EQ(entries(downloads()), std::vector<std::string>{}) << c.name;
    EXPECT_EQ(entries(program().parent_path()), std::vector<std::string>{"korvesta"}) << c.name;
  }
  EXPECT_EQ(plain.connections(), 0u);
}

TEST_F(UpdaterFlow, TheSignedVersionMayStandAmongOtherWords) {
  const auto archive = testing::make_tar_gz({{"korvesta", "new program"}});
  for (const char* comment :
       {"korvesta 0.3.0", "Korvesta 0.3.0 for linux-x86_64", "release:  korvesta\t0.3.0"}) {
    write_file(program(), kOldProgram);
    EXPECT_EQ(install(offer_of(archive, key_.sign(archive, true, comment))), "ok") << comment;
    EXPECT_EQ(read_file(program()), "new program") << comment;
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
