/*
 * Answers requests for the app's own URI scheme from the embedded assets. A request is tested as a
 * whole URI, then looked up by path, and success and failure both go through one function, so
 * error answers carry the security headers too. The handler holds a plain pointer to the shell
 * context, which must outlive the web context's requests and have its content policy filled in
 * before the first page loads.
 */
#include "shell/app_scheme.hpp"

#include <string>

#include "shell/embedded_assets.hpp"
#include "shell/link_policy.hpp"
#include "shell/shell_identity.hpp"

namespace korvesta::shell {
namespace {

void free_string(gpointer data) {
  delete static_cast<std::string*>(data);
}

// The body moves to the heap and the GBytes borrows its buffer without a copy. free_string deletes
// it when the last reference to the bytes goes, which may be long after this function returns.
void respond(WebKitURISchemeRequest* request, ShellContext& shell, int status, std::string media_type,
             std::string body) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), free_string, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(owned->size()));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header list replaces the response's own, so the media type goes into it as well.
  soup_message_headers_append(headers, "Content-Type", media_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", shell.content_policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // WebKit holds its own references while it reads the answer; these calls drop only the ones
  // taken here.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<ShellContext*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  // Registration covers the scheme as a whole, so the full URI is tested before its path is used
  // for a lookup.
  if (!is_app_uri(uri)) {
    respond(request, shell, 404, "text/plain; charset=utf-8", "not found");
    return;
  }
  auto asset = load_asset(path);
  if (!asset) {
    respond(request, shell, 404, "text/plain; charset=utf-8", "not found: " + path);
    return;
  }
  respond(request, shell, 200, std::move(asset->media_type), std::move(asset->body));
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, ShellContext& shell) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace korvesta::shell
