#include "shell/context_menu.hpp"

#include <array>
#include <vector>

namespace korvesta::shell {
namespace {

// The items an editable field keeps, in WebKit's own order.
constexpr std::array<WebKitContextMenuAction, 4> kEditingActions{
    WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
    WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL};

bool is_editing_item(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return false;
  const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
  for (const auto kept : kEditingActions) {
    if (action == kept) return true;
  }
  return false;
}

// TRUE: no menu is shown.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  std::vector<WebKitContextMenuItem*> dropped;
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (!is_editing_item(item)) dropped.push_back(item);
  }
  for (auto* item : dropped) webkit_context_menu_remove(menu, item);
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void restrict_context_menu(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace korvesta::shell
