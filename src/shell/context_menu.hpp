#pragma once

#include <webkit2/webkit2.h>

namespace korvesta::shell {

// Right-clicks open no page menu (its Reload would throw the interface's state away);
// editable fields and editors keep Cut, Copy, Paste and Select All.
void restrict_context_menu(WebKitWebView* view);

}  // namespace korvesta::shell
