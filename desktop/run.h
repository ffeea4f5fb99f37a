// The desktop program: quandrel::main calls quandrel_lib::run, which assembles the
// application and runs it for the rest of the process's life.
//
// Start-up, in this order: draw the run's invoke key and record the installed program's
// path; build the generated context (the configuration and the embedded interface) on a
// thread with an 8 MiB stack; then run the GtkApplication of the bundle identifier. In
// its start-up (the first instance only) GTK initialises, LC_NUMERIC goes back to "C"
// (GTK sets the whole locale from the environment, and numbers must not follow it), the
// single-instance lock is taken in the data directory (XDG data home joined with the
// identifier; created for the lock's file, instance_lock.h), and the setup hook runs: it
// creates the one AppState, the save dialog and the command handler, and registers the
// plug-ins; then the window is built. A second launch on the same data directory hands
// over to the running one and exits with status 0 (through the session bus), or, when it
// cannot (no bus, another session's bus), finds the lock taken and exits with 101.
//
// Every start-up failure writes one line to standard error and ends the process with
// status 101: "unable to create thread with 8MiB stack: ...", "creating the generated
// application context failed while it was being built: ...", "running the application
// failed: ..." (the data directory cannot be resolved, the lock is held, ...).
//
// The state is never torn down: when the application quits the process ends with _exit
// after flushing its output, so no destructor runs while a worker may still use it.
#pragma once

namespace quandrel_lib {

[[noreturn]] void run();

}  // namespace quandrel_lib

namespace quandrel {

[[noreturn]] void main();

}  // namespace quandrel
