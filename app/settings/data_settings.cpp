/*
 * Implements the three data-settings commands over the context's Settings: each reads or stores,
 * then answer_of reduces the stored record to whether a key exists plus the flag, so the key never
 * leaves, and turns a SettingsError into an AppError.
 */
#include "app/settings/data_settings.h"

#include "app/settings/key_check.h"
#include "feed/http/agent_transport.h"
#include "platform/unicode/text.h"

namespace quandrel_lib {
namespace {

std::expected<settings::DataSettings, AppError> answer_of(
    std::expected<settings::Stored, settings::SettingsError> stored) {
  if (!stored) return std::unexpected(AppError(std::move(stored.error())));
  return settings::DataSettings{.databento_key_set = stored->databento_key.has_value(),
                                .databento_serves_opra = stored->databento_serves_opra};
}

}  // namespace

std::expected<settings::DataSettings, AppError> data_settings(const commands::Context& context) {
  return answer_of(context.state.settings->read());
}

std::expected<settings::DataSettings, AppError> save_databento_key(const commands::Context& context,
                                                                   std::string key) {
  // The view borrows `key`, which lives until the function returns.
  const std::string_view trimmed = platform::unicode::trim_white_space(key);
  const feed::http::AgentTransport transport;
  auto serves_opra =
      settings::key_serves_opra(transport, context.vendors.databento.base_url, trimmed);
  // A failed test returns before Settings is touched, so neither store nor file changes.
  if (!serves_opra) return std::unexpected(AppError(std::move(serves_opra.error())));
  return answer_of(context.state.settings->set_databento_key(trimmed, *serves_opra));
}

std::expected<settings::DataSettings, AppError> clear_databento_key(
    const commands::Context& context) {
  return answer_of(context.state.settings->set_databento_key(std::nullopt, false));
}

}  // namespace quandrel_lib
