#include "app/settings/data_settings.h"

#include "app/settings/key_check.h"
#include "feed/http/agent_transport.h"
#include "platform/unicode/text.h"

namespace quandrel_lib::settings {
namespace {

template <class Error>
std::expected<DataSettings, Error> answer_of(std::expected<Stored, SettingsError> stored) {
  if (!stored) return std::unexpected(Error(std::move(stored.error())));
  return DataSettings{.databento_key_set = stored->databento_key.has_value(),
                      .databento_serves_opra = stored->databento_serves_opra};
}

}  // namespace

std::expected<DataSettings, SettingsError> data_settings(const Settings& settings) {
  return answer_of<SettingsError>(settings.read());
}

std::expected<DataSettings, AppError> save_databento_key(const Settings& settings,
                                                         std::string_view key,
                                                         std::string_view base_url) {
  const std::string_view trimmed = platform::unicode::trim_white_space(key);
  const feed::http::AgentTransport transport;
  auto serves_opra = key_serves_opra(transport, base_url, trimmed);
  if (!serves_opra) return std::unexpected(AppError(std::move(serves_opra.error())));
  return answer_of<AppError>(settings.set_databento_key(trimmed, *serves_opra));
}

std::expected<DataSettings, SettingsError> clear_databento_key(const Settings& settings) {
  return answer_of<SettingsError>(settings.set_databento_key(std::nullopt, false));
}

}  // namespace quandrel_lib::settings
