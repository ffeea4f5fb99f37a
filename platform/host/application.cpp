#include "platform/host/application.h"

#include <clocale>
#include <string>

namespace platform::host {

GtkApplication* new_application(std::string_view identifier, GApplicationFlags flags) {
  GtkApplication* app = gtk_application_new(std::string(identifier).c_str(), flags);
  // "startup" runs GTK's own handler first (it initialises GTK), then this one.
  g_signal_connect(app, "startup",
                   G_CALLBACK(+[](GApplication*, gpointer) { std::setlocale(LC_NUMERIC, "C"); }),
                   nullptr);
  return app;
}

}  // namespace platform::host
