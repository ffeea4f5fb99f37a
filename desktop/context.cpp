/*
 * Builds the application context on a thread of its own with a large stack and joins it before
 * returning. The thread checks that the embedded table has /index.html, builds the page policy
 * once, and writes its outcome into a Job on the caller's stack. Because the caller joins first,
 * the Job outlives the thread. Any exception in the thread becomes the error text.
 */
#include "desktop/context.h"

#include <pthread.h>

#include "platform/assets/content_security_policy.h"
#include "platform/os/os_error.h"

namespace quandrel_lib {
namespace {

constexpr std::size_t context_stack = 8 * 1024 * 1024;

struct Job {
  const platform::assets::Table* assets;
  // Starts as an error, so a thread that never assigns a result still reports a failure.
  std::expected<Context, std::string> result = std::unexpected("not built");
};

void* build(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    if (!job->assets->find("/index.html")) {
      job->result = std::unexpected("the embedded interface has no /index.html");
      return nullptr;
    }
    platform::assets::page_policy();  // built once, here, rather than on the first page
    job->result = Context{&platform::host::quandrel_configuration, job->assets};
  } catch (const std::exception& e) {
    // An exception may not leave a thread's start routine, so it is caught here and kept as text.
    job->result = std::unexpected(e.what());
  }
  return nullptr;
}

}  // namespace

std::expected<Context, std::string> build_context(const platform::assets::Table& assets) {
  Job job{&assets};
  pthread_attr_t attr;
  pthread_t thread;
  // Each step runs only while e is 0, so e holds the first failing code. The attribute object is
  // destroyed whatever happened.
  int e = pthread_attr_init(&attr);
  if (e == 0) e = pthread_attr_setstacksize(&attr, context_stack);
  if (e == 0) e = pthread_create(&thread, &attr, build, &job);
  pthread_attr_destroy(&attr);
  if (e != 0) {
    return std::unexpected("unable to create thread with 8MiB stack: " +
                           platform::os::error_text(e));
  }
  pthread_join(thread, nullptr);
  if (!job.result) {
    return std::unexpected(
        "creating the generated application context failed while it was being built: " +
        job.result.error());
  }
  return job.result;
}

}  // namespace quandrel_lib
