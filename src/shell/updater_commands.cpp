#include "shell/updater_commands.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "net/http/http_client.hpp"
#include "net/http/http_engine.hpp"
#include "shell/json_fields.hpp"
#include "shell/shell_context.hpp"
#include "state/paths.hpp"
#include "update/update_error.hpp"

namespace korvesta::shell {
namespace {

// How long a check may take when the page names no timeout, and at most.
constexpr std::chrono::milliseconds kDefaultCheckTimeout{15'000};
constexpr std::chrono::milliseconds kMaxCheckTimeout{120'000};

std::optional<std::string> test_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] == '\0') return std::nullopt;
  return std::string(value);
}

std::chrono::milliseconds check_timeout(const nlohmann::json& args) {
  const auto found = args.is_object() ? args.find("timeout") : args.end();
  if (found == args.end() || !found->is_number_unsigned() || found->get<std::uint64_t>() == 0)
    return kDefaultCheckTimeout;
  return std::min(kMaxCheckTimeout, std::chrono::milliseconds(found->get<std::uint64_t>()));
}

nlohmann::json offer_json(const update::UpdateOffer& offer, const std::string& current) {
  return {{"version", offer.version},
          {"currentVersion", current},
          {"date", offer.pub_date},
          {"body", offer.notes}};
}

std::optional<ipc::ChannelSender> progress_channel(ShellContext& shell, const nlohmann::json& args) {
  const auto found = args.is_object() ? args.find("onEvent") : args.end();
  if (found == args.end() || !found->is_object()) return std::nullopt;
  const auto id = found->find(ipc::kChannelKey);
  if (id == found->end() || !id->is_number_unsigned()) return std::nullopt;
  return ipc::ChannelSender(shell.host->queue(), id->get<std::uint64_t>());
}

boost::asio::awaitable<void> run_check(std::shared_ptr<UpdaterState> state, std::chrono::milliseconds timeout,
                                       ipc::Reply reply) {
  try {
    const auto client = net::shared_http_client(true, false);
    auto offer = co_await update::check_for_update(*client, state->config, timeout);
    std::lock_guard lock(state->mutex);
    state->offer = offer;
    reply.resolve(offer ? json_text(offer_json(*offer, state->config.current_version)) : "null");
  } catch (const std::exception& error) {
    reply.reject_text(error.what());
  }
}

boost::asio::awaitable<void> run_install(std::shared_ptr<UpdaterState> state, update::UpdateOffer offer,
                                         std::optional<ipc::ChannelSender> channel, ipc::Reply reply) {
  auto send = [&](nlohmann::json event) {
    if (channel) channel->send(json_text(event));
  };
  update::DownloadEvents events{
      [&](std::optional<std::uint64_t> length) {
        nlohmann::json data = nlohmann::json::object();
        if (length) data["contentLength"] = *length;
        send({{"event", "Started"}, {"data", data}});
      },
      [&](std::uint64_t chunk) {
        send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
      },
      [&] {
        send({{"event", "Finished"}});
      },
  };
  try {
    const auto data_dir = resolve_data_dir();
    if (!data_dir) throw update::UpdateError("there is no data folder to download the update into");
    const auto client = net::shared_http_client(true, false);
    co_await update::download_and_install(*client, state->config, offer, *data_dir / "updates",
                                          state->program, std::move(events));
    reply.resolve("null");
  } catch (const std::exception& error) {
    reply.reject_text(error.what());
  }
  std::lock_guard lock(state->mutex);
  state->installing = false;
}

}  // namespace

std::shared_ptr<UpdaterState> make_updater_state(bool automation, std::filesystem::path program) {
  auto state = std::make_shared<UpdaterState>();
  state->config = update::built_in_updater_config();
  state->program = std::move(program);
  if (!automation) return state;
  // An automated run never reaches the real update server: without a test endpoint it has none.
  state->config.endpoint = test_variable("KORVESTA_TEST_UPDATE_ENDPOINT").value_or("");
  if (auto key = test_variable("KORVESTA_TEST_UPDATE_PUBLIC_KEY")) state->config.public_key = *key;
  if (auto ca_file = test_variable("KORVESTA_TEST_CA_FILE")) {
    std::ifstream in(*ca_file, std::ios::binary);
    net::HttpEngine::shared().trust_test_ca(
        {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
  }
  return state;
}

void updater_check(ShellContext& shell, const nlohmann::json& args, ipc::Reply reply) {
  boost::asio::co_spawn(shell.host->runtime().executor(),
                        run_check(shell.updater, check_timeout(args), std::move(reply)),
                        boost::asio::detached);
}

void updater_download_and_install(ShellContext& shell, const nlohmann::json& args, ipc::Reply reply) {
  std::optional<update::UpdateOffer> offer;
  {
    std::lock_guard lock(shell.updater->mutex);
    if (shell.updater->installing) {
      reply.reject_text("updater: an update is already being installed");
      return;
    }
    offer = shell.updater->offer;
    if (offer) shell.updater->installing = true;
  }
  if (!offer) {
    reply.reject_text("updater: no update was found by a check");
    return;
  }
  boost::asio::co_spawn(
      shell.host->runtime().executor(),
      run_install(shell.updater, std::move(*offer), progress_channel(shell, args), std::move(reply)),
      boost::asio::detached);
}

}  // namespace korvesta::shell
