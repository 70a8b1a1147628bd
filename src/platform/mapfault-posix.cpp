// SIGBUS on reads of a mapped file, caught around the code that reads the mapping.
//
// A read of a mapped page that the file no longer holds (another process truncated it) or that the
// device cannot deliver raises SIGBUS in the reading thread, in the middle of a scan kernel. Its
// handler jumps back, with siglongjmp, to the point armed just before the reads, which then reports
// the failure instead of the process dying. This is sound only because the frames jumped over own
// nothing: the scan kernels and byte copies run between the armed point and the fault have no
// destructors to run and hold no locks.
#include "platform/mapfault.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

namespace quorvel {
namespace {

// The recovery point of the run in progress on this thread, or none. A signal handler can reach
// nothing else, so this is the one piece of state at namespace scope; it is thread_local, as
// SIGBUS goes to the thread whose read faulted, and each thread arms its own runs.
thread_local sigjmp_buf* recoveryPoint = nullptr;

void onBusError(int signal) {
  if (sigjmp_buf* point = recoveryPoint) {
    recoveryPoint = nullptr;
    siglongjmp(*point, 1);
  }
  // No run armed: the default action, which ends the process.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void installHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = onBusError;
    sigemptyset(&action.sa_mask);
    // Not blocked while handled: the jump leaves the handler without restoring the signal mask
    // (which saving the mask at every armed point would cost a system call to allow).
    action.sa_flags = SA_NODEFER;
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  (void)installed;
}

}  // namespace

bool runCatchingMapFaults(void (*body)(void*), void* context) {
  installHandler();
  sigjmp_buf point;
  if (sigsetjmp(point, 0) != 0) return false;
  recoveryPoint = &point;
  body(context);
  recoveryPoint = nullptr;
  return true;
}

SystemError mapFaultError(int fd, std::uint64_t mappedSize) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && static_cast<std::uint64_t>(status.st_size) < mappedSize) {
    return SystemError{"Copying ROM into RAM", "File shrank while being read"};
  }
  return systemError("Copying ROM into RAM", EIO);
}

}  // namespace quorvel
