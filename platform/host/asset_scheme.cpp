/*
 * Serves the embedded assets through WebKit's custom-scheme hook. serve checks that the request is
 * on the page origin and looks up its path in the Table given at registration. It then
 * decompresses the asset and answers with a memory stream plus Content-Type and
 * content-security-policy headers. Each failure finishes the request with a GIO error.
 * register_asset_scheme installs serve with the table as its user data and marks the scheme secure
 * and CORS-enabled. The handler body runs inside guarded, so an exception becomes a log line
 * instead of unwinding into WebKit.
 */
#include "platform/host/asset_scheme.h"

#include <string>

#include "platform/assets/content_security_policy.h"
#include "platform/host/guarded.h"

namespace platform::host {
namespace {

// Builds a GError, finishes the request with it, then frees this function's copy.
void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  guarded("serving an asset", [&] {
    const auto& assets = *static_cast<const platform::assets::Table*>(data);
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (!uri.starts_with(std::string(page_origin) + "/")) {
      fail(request, G_IO_ERROR_NOT_FOUND, "not found");
      return;
    }
    const platform::assets::Asset* asset = assets.find(path);
    if (!asset) {
      fail(request, G_IO_ERROR_NOT_FOUND, "not found: " + std::string(path));
      return;
    }
    auto bytes = platform::assets::decompress(*asset);
    if (!bytes) {
      fail(request, G_IO_ERROR_INVALID_DATA, bytes.error());
      return;
    }
    // The body is moved to the heap so it outlives this call. The GBytes deletes it through the
    // free function once its last reference goes.
    auto* body = new std::string(std::move(*bytes));
    GBytes* gbytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(gbytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(gbytes)));
    std::string mime(asset->mime_type);
    // The MIME type is set both on the response and as a header, and goes through a std::string so
    // it is NUL-terminated.
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy",
                                platform::assets::page_policy().c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Drops this function's own references once the request is finished.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(gbytes);
  });
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const platform::assets::Table& assets) {
  std::string scheme(page_scheme);
  // The const_cast exists only because user data is a gpointer, and serve casts it back to const.
  // The null destroy notify means the context never frees the table.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve,
                                         const_cast<platform::assets::Table*>(&assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace platform::host
