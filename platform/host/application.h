// The GtkApplication the window lives in.
//
// GTK's start-up sets the whole process locale from the environment (setlocale(LC_ALL,
// "")), so a German session would make the C library read and write "0,5" for 0.5. The
// application made here sets LC_NUMERIC back to "C" as soon as GTK has started, before
// any start-up handler of the program runs; texts and collation still follow the user's
// locale.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

namespace platform::host {

GtkApplication* new_application(std::string_view identifier, GApplicationFlags flags);

}  // namespace platform::host
