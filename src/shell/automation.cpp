#include "shell/automation.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "lib/ipc.hpp"
#include "shell/json_fields.hpp"
#include "shell/shell_identity.hpp"

namespace korvesta::shell {
namespace {

constexpr std::string_view kTestPrefix = "test:";
// Upper bounds of the test commands' sizes.
constexpr std::uint64_t kMaxBurstMessages = 1'000'000;
constexpr std::uint64_t kMaxLargeReplyBytes = 64u << 20;

// A missing, negative, fractional or non-numeric value counts as 0, and a larger one is cut to
// `limit`: a burst count of 2,000,000 becomes 1,000,000.
std::uint64_t count_arg(const nlohmann::json& args, const char* key, std::uint64_t limit) {
  const auto found = args.is_object() ? args.find(key) : args.end();
  if (found == args.end() || !found->is_number_unsigned()) return 0;
  return std::min(found->get<std::uint64_t>(), limit);
}

// Returns the view the window already has, so a session drives the real page rather than a new
// one.
GtkWidget* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  return shell.view == nullptr ? nullptr : GTK_WIDGET(shell.view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_application_info_set_version(info, 0, 2, 1);
  webkit_automation_session_set_application_info(session, info);
  // The session keeps its own reference to the info.
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// Sends `count` messages on the channel from another thread, then answers: the messages
// must all reach the page, in order, before the answer.
void channel_burst(ShellContext& shell, PageCall& call) {
  const auto count = count_arg(call.args, "count", kMaxBurstMessages);
  const auto channel = call.args.is_object() ? call.args.find("onMessage") : call.args.end();
  // Built before the arguments are checked, so that a bad call is answered with a rejection
  // through the same object.
  ipc::Reply reply(shell.host->queue(), call.id);
  if (channel == call.args.end() || !channel->is_object() || !channel->contains(ipc::kChannelKey) ||
      !(*channel)[ipc::kChannelKey].is_number_unsigned()) {
    reply.reject_text("test:channel_burst needs onMessage: a channel");
    return;
  }
  ipc::ChannelSender sender(shell.host->queue(), (*channel)[ipc::kChannelKey].get<std::uint64_t>());
  // The detached thread may outlive this function, so it captures the sender and count by value
  // and takes over the reply instead of referring to `shell` or `call`. A count of 3 sends
  // {"seq":0}, {"seq":1} and {"seq":2}, then answers 3.
  std::thread([sender, count, reply = std::move(reply)]() mutable {
    for (std::uint64_t i = 0; i < count; ++i) sender.send("{\"seq\":" + std::to_string(i) + "}");
    reply.resolve(std::to_string(count));
  }).detach();
}

void large_reply(ShellContext& shell, PageCall& call) {
  const auto bytes = count_arg(call.args, "bytes", kMaxLargeReplyBytes);
  std::string json;
  // Two extra bytes for the quotes that make the run of x a JSON string: 10 bytes asked for give
  // 12 bytes of JSON text.
  json.reserve(bytes + 2);
  json += '"';
  json.append(bytes, 'x');
  json += '"';
  ipc::Reply(shell.host->queue(), call.id).resolve(std::move(json));
}

// Answers with the JSON text given as `json`, as written: the page must see its key order.
void echo(ShellContext& shell, PageCall& call) {
  ipc::Reply reply(shell.host->queue(), call.id);
  const auto text = call.args.is_object() ? call.args.find("json") : call.args.end();
  if (text == call.args.end() || !text->is_string() || !nlohmann::json::accept(text->get<std::string>())) {
    reply.reject_text("test:echo needs json: JSON text");
    return;
  }
  // Sends the original string, because nlohmann::json keeps object keys sorted and a parsed and
  // dumped copy could change their order.
  reply.resolve(text->get<std::string>());
}

// Size of the icon's pixels without row padding: 32 × 32 × 4 = 4,096. No icon, or one without
// alpha, gives 0.
std::size_t icon_bytes(GtkWindow* window) {
  GdkPixbuf* icon = gtk_window_get_icon(window);
  if (icon == nullptr || gdk_pixbuf_get_n_channels(icon) != 4) return 0;
  return static_cast<std::size_t>(gdk_pixbuf_get_width(icon)) * gdk_pixbuf_get_height(icon) * 4;
}

void window_state(ShellContext& shell, PageCall& call) {
  // Stays JSON null when there is no window.
  nlohmann::json state = nullptr;
  if (shell.window != nullptr) {
    int width = 0, height = 0;
    gtk_window_get_size(shell.window, &width, &height);
    state = {{"title", gtk_window_get_title(shell.window)},
             {"width", width},
             {"height", height},
             {"visible", gtk_widget_get_visible(GTK_WIDGET(shell.window)) == TRUE},
             {"iconBytes", icon_bytes(shell.window)},
             {"presented", shell.presented}};
  }
  ipc::Reply(shell.host->queue(), call.id).resolve(json_text(state));
}

// Cancels every dialog that window "main" has open, as a person pressing Escape would.
void dismiss_dialogs(ShellContext& shell, PageCall& call) {
  std::uint64_t dismissed = 0;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (GTK_IS_DIALOG(window) && gtk_window_get_transient_for(window) == shell.window) {
      // The response handlers in dialogs.cpp destroy the dialog during this call, so `window` must
      // not be used after it. The loop can go on because the list is a separate copy whose nodes
      // do not depend on the widgets.
      gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
      ++dismissed;
    }
  }
  g_list_free(toplevels);
  ipc::Reply(shell.host->queue(), call.id).resolve(std::to_string(dismissed));
}

// The item labels of every menu shown now, each closed afterwards: what a right-click put on
// the screen.
void open_menus(ShellContext& shell, PageCall& call) {
  nlohmann::json menus = nlohmann::json::array();
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
    GtkWidget* window = GTK_WIDGET(entry->data);
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
    if (!gtk_widget_get_visible(window) || child == nullptr || !GTK_IS_MENU(child)) continue;
    nlohmann::json labels = nlohmann::json::array();
    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* item = items; item != nullptr; item = item->next) {
      if (!GTK_IS_MENU_ITEM(item->data) || GTK_IS_SEPARATOR_MENU_ITEM(item->data) ||
          !gtk_widget_get_visible(GTK_WIDGET(item->data)))
        continue;
      const char* raw = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
      std::string label = raw == nullptr ? "" : raw;
      std::erase(label, '_');  // mnemonic marks
      labels.push_back(label);
    }
    g_list_free(items);
    menus.push_back(labels);
    gtk_menu_popdown(GTK_MENU(child));
  }
  g_list_free(toplevels);
  ipc::Reply(shell.host->queue(), call.id).resolve(json_text(menus));
}

// Presses and releases the right button at page point (x, y) of the web view, the way GDK
// hands a person's click over: WebDriver's simulated clicks open no context menu.
void right_click(ShellContext& shell, PageCall& call) {
  ipc::Reply reply(shell.host->queue(), call.id);
  const auto number = [&](const char* key) {
    const auto found = call.args.is_object() ? call.args.find(key) : call.args.end();
    return found != call.args.end() && found->is_number() ? found->get<double>() : -1.0;
  };
  const double x = number("x"), y = number("y");
  GdkWindow* target = shell.view == nullptr ? nullptr : gtk_widget_get_window(GTK_WIDGET(shell.view));
  if (target == nullptr || x < 0 || y < 0) {
    reply.reject_text("test:right_click needs x and y inside the web view");
    return;
  }
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(target));
  for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.button = GDK_BUTTON_SECONDARY;
    gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    int origin_x = 0, origin_y = 0;
    gdk_window_get_origin(target, &origin_x, &origin_y);
    event->button.x_root = origin_x + x;
    event->button.y_root = origin_y + y;
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  reply.resolve("null");
}

// Accepts every file chooser that window "main" has open with the path `path`, as a person
// typing it and pressing the accept button would.
void answer_dialogs(ShellContext& shell, PageCall& call) {
  const std::filesystem::path path = text_field(call.args, "path");
  std::uint64_t answered = 0;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr && !path.empty(); item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || gtk_window_get_transient_for(window) != shell.window) continue;
    auto* chooser = GTK_FILE_CHOOSER(window);
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
    } else {
      gtk_file_chooser_set_filename(chooser, path.c_str());
    }
    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
    ++answered;
  }
  g_list_free(toplevels);
  ipc::Reply(shell.host->queue(), call.id).resolve(std::to_string(answered));
}

// `name` is the part after the prefix: "test:echo" is found as "echo".
struct TestCommand {
  std::string_view name;
  void (*run)(ShellContext&, PageCall&);
};

constexpr TestCommand kTestCommands[] = {
    {"channel_burst", channel_burst}, {"large_reply", large_reply},         {"echo", echo},
    {"window_state", window_state},   {"dismiss_dialogs", dismiss_dialogs}, {"answer_dialogs", answer_dialogs},
    {"open_menus", open_menus},       {"right_click", right_click},
};

}  // namespace

void enable_automation(WebKitWebContext* context, ShellContext& shell) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
}

bool handle_test_command(ShellContext& shell, PageCall& call) {
  if (!std::string_view(call.cmd).starts_with(kTestPrefix)) return false;
  const auto name = std::string_view(call.cmd).substr(kTestPrefix.size());
  for (const auto& command : kTestCommands) {
    if (command.name == name) {
      command.run(shell, call);
      return true;
    }
  }
  // An unknown name after the prefix is also reported as not handled, so the bridge passes that
  // call on to the core.
  return false;
}

void record_shutdown(const ShellContext& shell) {
  if (!shell.automation) return;
  const char* path = std::getenv("KORVESTA_AUTOMATION_EXIT_LOG");
  if (path == nullptr || path[0] == '\0') return;
  // Append mode keeps earlier lines, so a run that restarts itself leaves one for each process.
  if (std::FILE* out = std::fopen(path, "a")) {
    std::fputs("shutdown\n", out);
    std::fclose(out);
  }
}

}  // namespace korvesta::shell
