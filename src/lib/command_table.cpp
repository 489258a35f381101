// The command table: one argument reader per command, arguments taken in table order.
// Sync readers answer inside the dispatch call; async readers hand one task to the
// runtime, whose first step is reading the arguments.
#include <array>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "commands/app.hpp"
#include "commands/benchmark.hpp"
#include "commands/http.hpp"
#include "commands/mock.hpp"
#include "commands/proxy.hpp"
#include "commands/runner.hpp"
#include "commands/stream.hpp"
#include "commands/workspace.hpp"
#include "lib/command_args.hpp"
#include "lib/dispatch.hpp"
#include "state/app_state.hpp"
#include "workspace/curl.hpp"

namespace korvesta::ipc {
namespace {

using boost::asio::awaitable;
using SyncBody = std::string (*)(const ArgumentReader&);
using AsyncBody = awaitable<std::string> (*)(const ArgumentReader&);

// Commands without a result reply with this text, because the queue carries complete JSON and an
// empty string would not be a value.
constexpr const char* kNull = "null";

// Any other failure of a body ends its command, never the process.
KorvestaError unexpected_failure(const std::exception& error) {
  return KorvestaError::server(error.what());
}

void answer_sync(CommandContext& context, Invocation& invocation, SyncBody body) {
  try {
    ArgumentReader args(context, invocation);
    invocation.reply.resolve(body(args));
  } catch (const ArgumentRejected& rejected) {
    invocation.reply.reject_text(rejected.text());
  } catch (const KorvestaError& error) {
    invocation.reply.reject_error(error);
  } catch (const std::exception& error) {
    invocation.reply.reject_error(unexpected_failure(error));
  }
}

// Parameters are taken by value so they live in the coroutine frame.
awaitable<void> run_async(CommandContext context, Invocation invocation, AsyncBody body) {
  try {
    ArgumentReader args(context, invocation);
    invocation.reply.resolve(co_await body(args));
  } catch (const ArgumentRejected& rejected) {
    invocation.reply.reject_text(rejected.text());
  } catch (const KorvestaError& error) {
    invocation.reply.reject_error(error);
  } catch (const std::exception& error) {
    invocation.reply.reject_error(unexpected_failure(error));
  }
}

void answer_async(CommandContext& context, Invocation& invocation, AsyncBody body, bool on_lane) {
  auto executor = on_lane ? context.runtime->lane().get_executor() : context.runtime->executor();
  boost::asio::co_spawn(executor, run_async(context, std::move(invocation), body), boost::asio::detached);
}

namespace ws = commands::workspace;

// --- application ---
std::string get_app_info(const ArgumentReader& a) { return write_json(korvesta::get_app_info(a.state())); }
std::string get_settings(const ArgumentReader& a) { return write_json(a.state().settings().get()); }
std::string save_settings(const ArgumentReader& a) {
  // State is fetched in its own statement because C++ does not fix the order in which a call's
  // arguments are evaluated. This way a call made before set-up is refused for the missing state,
  // whatever its arguments look like.
  auto& state = a.state();
  return write_json(korvesta::save_settings(state, a.required<AppSettings>("settings")));
}
std::string list_history(const ArgumentReader& a) { return write_json(a.state().list_history()); }
std::string clear_history(const ArgumentReader& a) {
  a.state().clear_history();
  return kNull;
}

// --- workspace ---
std::string init_workspace(const ArgumentReader& a) {
  auto& state = a.state();
  return write_json(ws::init_workspace(state, a.optional<std::string>("customPath")));
}
std::string list_collections(const ArgumentReader& a) { return write_json(ws::list_collections(a.state())); }
std::string save_collection(const ArgumentReader& a) {
  auto& state = a.state();
  return write_json(ws::save_collection(state, a.required<CollectionFile>("collection")));
}
std::string trash_collection(const ArgumentReader& a) {
  auto& state = a.state();
  ws::trash_collection(state, a.required<std::string>("fileName"));
  return kNull;
}
std::string load_environments(const ArgumentReader& a) { return write_json(ws::load_environments(a.state())); }
std::string save_environments(const ArgumentReader& a) {
  auto& state = a.state();
  return write_json(ws::save_environments(state, a.required<EnvironmentsFile>("environments")));
}
std::string parse_curl_command(const ArgumentReader& a) {
  return write_json(workspace::parse_curl(a.required<std::string>("command")));
}
std::string export_curl_command(const ArgumentReader& a) {
  const auto request = a.required<HttpRequestSpec>("request");
  const auto variables = a.required<std::vector<EnvVariable>>("envVariables");
  const bool mask_secrets = a.required<bool>("maskSecrets");
  return write_json(workspace::export_curl(request, variables, mask_secrets));
}
std::string import_spec_collection(const ArgumentReader& a) {
  auto& state = a.state();
  return write_json(ws::import_spec_collection(state, a.required<std::string>("rawSpec")));
}
std::string export_collection_spec(const ArgumentReader& a) {
  auto& state = a.state();
  const auto collection_id = a.required<std::string>("collectionId");
  const auto format = a.required<ExportFormat>("format");
  const bool mask_secrets = a.required<bool>("maskSecrets");
  return write_json(ws::export_collection_spec(state, collection_id, format, mask_secrets));
}
std::string save_exported_spec(const ArgumentReader& a) {
  const auto file_path = a.required<std::string>("filePath");
  const auto content = a.required<std::string>("content");
  return write_json(ws::save_exported_spec(file_path, content));
}

// --- HTTP and runs ---
awaitable<std::string> send_http_request(const ArgumentReader& a) {
  auto& state = a.state();
  auto request = a.required<HttpRequestSpec>("request");
  auto variables = a.required<std::vector<EnvVariable>>("envVariables");
  co_return co_await commands::http::send_http_request_json(state, std::move(request), std::move(variables),
                                                            a.runtime().executor());
}
awaitable<std::string> run_collection(const ArgumentReader& a) {
  auto& state = a.state();
  auto request = a.required<CollectionRunRequest>("request");
  auto progress = [app = a.app()](const CollectionRunProgress& p) {
    app.emit(net::kRunnerProgressEvent, write_json(p));
  };
  co_return write_json(co_await commands::runner::run_collection(state, std::move(request), std::move(progress)));
}
std::string cancel_collection_run(const ArgumentReader& a) {
  auto& state = a.state();
  return state.runner()->cancel(a.optional<std::string>("runId")) ? "true" : "false";
}

// --- live streams ---
awaitable<std::string> sse_connect(const ArgumentReader& a) {
  auto& state = a.state();
  SseOpenRequest request{.url = a.required<std::string>("url"),
                         .method = a.required<std::string>("method"),
                         .headers = a.required<std::vector<KeyValueItem>>("headers"),
                         .body = a.optional<std::string>("body")};
  auto on_frame = a.channel("onFrame");
  co_return write_json(co_await commands::stream::sse_connect(state, std::move(request), std::move(on_frame)));
}
std::string sse_disconnect(const ArgumentReader& a) {
  auto& state = a.state();
  state.sse()->disconnect(a.required<std::string>("sessionId"));
  return kNull;
}
awaitable<std::string> ws_connect(const ArgumentReader& a) {
  auto& state = a.state();
  WsOpenRequest request{.url = a.required<std::string>("url"),
                        .headers = a.required<std::vector<KeyValueItem>>("headers")};
  auto on_frame = a.channel("onFrame");
  co_return write_json(co_await commands::stream::ws_connect(state, std::move(request), std::move(on_frame)));
}
awaitable<std::string> ws_send(const ArgumentReader& a) {
  auto manager = a.state().websocket();
  auto session_id = a.required<std::string>("sessionId");
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto send = manager->send(std::move(session_id), a.required<std::string>("payload"));
  co_await std::move(send);
  co_return kNull;
}
std::string ws_disconnect(const ArgumentReader& a) {
  auto& state = a.state();
  state.websocket()->disconnect(a.required<std::string>("sessionId"));
  return kNull;
}

// --- traffic tools ---
awaitable<std::string> mock_start(const ArgumentReader& a) {
  const auto& app = a.app();
  auto& state = a.state();
  const auto port = a.required<std::uint16_t>("port");
  co_return write_json(co_await commands::mock::mock_start(app, state, port));
}
std::string mock_stop(const ArgumentReader& a) {
  auto& mock = a.state().mock();
  mock.stop();
  return write_json(mock.status());
}
std::string mock_status(const ArgumentReader& a) { return write_json(a.state().mock().status()); }
std::string mock_update_rules(const ArgumentReader& a) {
  auto& mock = a.state().mock();
  return write_json(mock.update_rules(a.required<std::vector<MockRule>>("rules")));
}
awaitable<std::string> proxy_start(const ArgumentReader& a) {
  auto& state = a.state();
  const auto port = a.required<std::uint16_t>("port");
  auto& runtime = a.runtime();
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto start = commands::proxy::proxy_start(state, a.app(), port, runtime.server_lanes(), runtime.executor());
  const ProxyStatus status = co_await std::move(start);
  co_return write_json(status);
}
std::string proxy_stop(const ArgumentReader& a) {
  auto& proxy = a.state().proxy();
  proxy.stop();
  return write_json(proxy.status());
}
std::string proxy_status(const ArgumentReader& a) { return write_json(a.state().proxy().status()); }
std::string proxy_list_entries(const ArgumentReader& a) { return write_json(a.state().proxy().list_entries()); }
std::string proxy_clear_entries(const ArgumentReader& a) {
  auto& proxy = a.state().proxy();
  proxy.clear_entries();
  return write_json(proxy.status());
}
awaitable<std::string> run_benchmark(const ArgumentReader& a) {
  auto& state = a.state();
  auto config = a.required<BenchmarkConfig>("config");
  auto on_progress = a.channel("onProgress");
  // Named before co_await: g++ 12 destroys temporaries of a co_await expression twice.
  auto run = commands::benchmark::run_benchmark(state, std::move(config), std::move(on_progress));
  co_return write_json(co_await std::move(run));
}
std::string cancel_benchmark(const ArgumentReader& a) {
  auto& state = a.state();
  return state.benchmark()->cancel(a.required<std::string>("runId")) ? "true" : "false";
}

struct Command {
  std::string_view name;
  SyncBody sync = nullptr;
  AsyncBody async = nullptr;
  bool on_lane = false;  // runs on the runtime's lane, beside the shared HTTP engine
};

constexpr Command sync(std::string_view name, SyncBody body) { return {name, body, nullptr}; }
constexpr Command async(std::string_view name, AsyncBody body) { return {name, nullptr, body}; }
constexpr Command async_on_lane(std::string_view name, AsyncBody body) { return {name, nullptr, body, true}; }

constexpr std::array kCommands{
    sync("get_app_info", get_app_info),
    sync("get_settings", get_settings),
    sync("save_settings", save_settings),
    sync("init_workspace", init_workspace),
    sync("list_collections", list_collections),
    sync("save_collection", save_collection),
    sync("trash_collection", trash_collection),
    sync("load_environments", load_environments),
    sync("save_environments", save_environments),
    sync("parse_curl_command", parse_curl_command),
    sync("export_curl_command", export_curl_command),
    sync("import_spec_collection", import_spec_collection),
    sync("export_collection_spec", export_collection_spec),
    sync("save_exported_spec", save_exported_spec),
    sync("list_history", list_history),
    sync("clear_history", clear_history),
    async_on_lane("send_http_request", send_http_request),
    async("run_collection", run_collection),
    sync("cancel_collection_run", cancel_collection_run),
    async("sse_connect", sse_connect),
    sync("sse_disconnect", sse_disconnect),
    // A session's reads, writes and frames then run on one thread, without a hand-off each.
    async_on_lane("ws_connect", ws_connect),
    // A send waits while the session's backlog of texts is full; on the lane beside the session.
    async_on_lane("ws_send", ws_send),
    sync("ws_disconnect", ws_disconnect),
    async("mock_start", mock_start),
    sync("mock_stop", mock_stop),
    sync("mock_status", mock_status),
    sync("mock_update_rules", mock_update_rules),
    async_on_lane("proxy_start", proxy_start),
    sync("proxy_stop", proxy_stop),
    sync("proxy_status", proxy_status),
    sync("proxy_list_entries", proxy_list_entries),
    sync("proxy_clear_entries", proxy_clear_entries),
    async("run_benchmark", run_benchmark),
    sync("cancel_benchmark", cancel_benchmark),
};
// Adding or dropping a row stops the build until this number is changed too, so the set of
// commands cannot shift unnoticed.
static_assert(kCommands.size() == 35);

}  // namespace

bool dispatch_command(CommandContext& context, Invocation& invocation) {
  for (const auto& command : kCommands) {
    if (command.name != invocation.command) continue;
    if (command.sync != nullptr) {
      answer_sync(context, invocation, command.sync);
    } else {
      answer_async(context, invocation, command.async, command.on_lane);
    }
    return true;
  }
  return false;
}

}  // namespace korvesta::ipc
