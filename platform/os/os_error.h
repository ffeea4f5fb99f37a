// The text of an operating-system error, as every file-system failure is reported.
//
// The form is the system's description of the error number followed by " (os error N)",
// for example "No such file or directory (os error 2)". The description is always the
// English one, whatever locale the process runs in, so that texts stay the same on every
// machine and the interface can rely on them.
#pragma once

#include <string>

namespace platform::os {

// The text of error number `errnum` (an errno value). Thread safe.
std::string error_text(int errnum);

}  // namespace platform::os
