// The error of every command that runs on the asynchronous runtime.
//
// A tagged union of kinds, in this order, each with its payload and who raises it:
//   no_chain             none: a run on loaded history while no chain is loaded
//   underlying_mismatch  text: a run whose strategy trades another underlying
//   no_source            none: a load from the cache alone that finds days missing
//   cancelled            none: a load stopped through `cancel_load`
//   no_quotes            {option_root, start, end}: a load whose window holds no quote at
//                        all (the request's root as sent, its first and last day numbers)
//   memory               {available_bytes, needed_bytes}: a load whose window does not fit
//                        the memory the system can give (refused before it is read), or
//                        whose read ran out of memory all the same
//   request              text: the chain request's failed check, as validate() words it
//   theta                thetadata::ThetaError: the ThetaData client during a load
//   databento            databento::DatabentoError: the Databento client or the keyless
//                        source during a load, and the key check
//   store                store::StoreError: the cache
//   backtest             engine::sim::BacktestError: a run on the loaded chain
//   sweep                engine::sweep::SweepError: a sweep on the loaded chain
//   library              library::LibraryError: the saved-strategy library
//   settings             settings::SettingsError: the data settings and the vendor key
//   save                 text: a CSV export that could not be written
//   internal             text: a command's worker that ended abnormally
// Each subsystem error converts into its kind unchanged (an AppError is constructible
// from it implicitly); the text kinds carry the raising code's own message, which is never
// trimmed, capitalised or given a full stop here.
//
// Wire form (to_wire): {"error": kind} for a kind without payload (no "detail" at all, not
// null), else {"detail": payload, "error": kind}; a text payload is a string, even when
// empty, and a subsystem error nests an object of the same shape with its own kinds and
// fields (numbers such as an HTTP status stay numbers). Every object at every level keeps
// its members in byte order of their names. The back end never turns an error into a
// sentence: that is the interface's business. There is no reader.
//
// Plain values: copyable, comparable, safe to share read-only across threads.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <variant>

#include "app/library/library_error.h"
#include "app/settings/settings_error.h"
#include "databento/error.h"
#include "engine/market/timestamp.h"
#include "engine/sim/backtest_error.h"
#include "engine/sweep/sweep_error.h"
#include "platform/json/record.h"
#include "platform/json/tagged.h"
#include "platform/json/value.h"
#include "store/error.h"
#include "thetadata/theta_error.h"

namespace quandrel_lib {

// The kinds that carry no subsystem error.
namespace app_error {

struct NoChain {
  friend bool operator==(const NoChain&, const NoChain&) = default;
};
struct UnderlyingMismatch {
  std::string text;
  friend bool operator==(const UnderlyingMismatch&, const UnderlyingMismatch&) = default;
};
struct NoSource {
  friend bool operator==(const NoSource&, const NoSource&) = default;
};
struct Cancelled {
  friend bool operator==(const Cancelled&, const Cancelled&) = default;
};
struct NoQuotes {
  std::string option_root;
  engine::market::DayNumber start = 0;
  engine::market::DayNumber end = 0;
  friend bool operator==(const NoQuotes&, const NoQuotes&) = default;
};
struct Memory {
  std::uint64_t available_bytes = 0;  // what the load could have had
  std::uint64_t needed_bytes = 0;     // what the window was estimated to take
  friend bool operator==(const Memory&, const Memory&) = default;
};
struct Request {
  std::string text;
  friend bool operator==(const Request&, const Request&) = default;
};
struct Save {
  std::string text;
  friend bool operator==(const Save&, const Save&) = default;
};
struct Internal {
  std::string text;
  friend bool operator==(const Internal&, const Internal&) = default;
};

constexpr auto json_declaration(std::type_identity<NoChain>) {
  return platform::json::unit("AppError::NoChain");
}
constexpr auto json_declaration(std::type_identity<UnderlyingMismatch>) {
  return platform::json::transparent(&UnderlyingMismatch::text);
}
constexpr auto json_declaration(std::type_identity<NoSource>) {
  return platform::json::unit("AppError::NoSource");
}
constexpr auto json_declaration(std::type_identity<Cancelled>) {
  return platform::json::unit("AppError::Cancelled");
}
constexpr auto json_declaration(std::type_identity<NoQuotes>) {
  using namespace platform::json;
  return record<NoQuotes>("struct NoQuotes", required("option_root", &NoQuotes::option_root),
                          required("start", &NoQuotes::start), required("end", &NoQuotes::end));
}
constexpr auto json_declaration(std::type_identity<Memory>) {
  using namespace platform::json;
  return record<Memory>("struct Memory", required("available_bytes", &Memory::available_bytes),
                        required("needed_bytes", &Memory::needed_bytes));
}
constexpr auto json_declaration(std::type_identity<Request>) {
  return platform::json::transparent(&Request::text);
}
constexpr auto json_declaration(std::type_identity<Save>) {
  return platform::json::transparent(&Save::text);
}
constexpr auto json_declaration(std::type_identity<Internal>) {
  return platform::json::transparent(&Internal::text);
}

}  // namespace app_error

struct AppError
    : std::variant<app_error::NoChain, app_error::UnderlyingMismatch, app_error::NoSource,
                   app_error::Cancelled, app_error::NoQuotes, app_error::Memory, app_error::Request,
                   thetadata::ThetaError, databento::DatabentoError, store::StoreError,
                   engine::sim::BacktestError, engine::sweep::SweepError, library::LibraryError,
                   settings::SettingsError, app_error::Save, app_error::Internal> {
  using variant::variant;

  // The payload of one kind, or nullptr for another kind.
  template <class Kind>
  const Kind* as() const {
    return std::get_if<Kind>(this);
  }

  friend bool operator==(const AppError&, const AppError&) = default;
};

// Stored format: the kind names never change; the interface reads them.
constexpr auto json_declaration(std::type_identity<AppError>) {
  return platform::json::adjacently_tagged<AppError>(
      "AppError", "error", "detail",
      {"no_chain", "underlying_mismatch", "no_source", "cancelled", "no_quotes", "memory",
       "request", "theta", "databento", "store", "backtest", "sweep", "library", "settings", "save",
       "internal"});
}

// The error as the interface receives it (see the wire form above).
platform::json::Value to_wire(const AppError& error);

// The kind "internal" for a failure caught as an exception: its what() for a
// std::exception, "unknown failure" for anything else.
AppError internal_failure(std::exception_ptr failure);

}  // namespace quandrel_lib
