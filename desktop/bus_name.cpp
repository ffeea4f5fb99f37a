/*
 * Asks the bus daemon's NameHasOwner every 20 ms until the name is free or the deadline passes,
 * using a session-bus connection it releases before returning.
 */
#include "desktop/bus_name.h"

#include <gio/gio.h>

#include <string>
#include <thread>

namespace quandrel_lib {

bool wait_until_unowned(std::string_view name, std::chrono::milliseconds timeout) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return true;
  std::string text(name);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool unowned = false;
  while (true) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", text.c_str()), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    // A call that fails or gets no reply within its 1000 ms leaves owned TRUE, so the name counts
    // as still held and polling goes on.
    gboolean owned = TRUE;
    if (reply) {
      g_variant_get(reply, "(b)", &owned);
      g_variant_unref(reply);
    }
    if (!owned) {
      unowned = true;
      break;
    }
    // Checked after the query, so a zero timeout still asks once.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  g_object_unref(bus);
  return unowned;
}

}  // namespace quandrel_lib
