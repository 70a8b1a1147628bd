// The temporary files of the platform unit on POSIX systems: the new table, created exclusively
// and removed by a handler of the signals that end a run while it is there, and scratch files,
// which lose their name as they are made.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace quorvel::platform {
namespace {

// The signals whose default action ends the run: interrupts, and a write to a closed pipe or past
// the limit on file sizes.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// What the handler reads. A signal handler can reach no other state, so these live at namespace
// scope: the name of the file to remove, written only while `armed` is 0 and with the signals
// blocked, and the action each signal had before ours, to hand it on to.
char pendingName[256];
volatile sig_atomic_t armed = 0;
struct sigaction previous[sizeof kInterrupts / sizeof kInterrupts[0]];

// Removes the pending file (unlink is async-signal-safe), then lets the signal do what it did
// before: end the process by its default action, or run the handler someone else installed.
void onInterrupt(int signal, siginfo_t* info, void* context) {
  if (armed) ::unlink(pendingName);
  armed = 0;
  for (std::size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i) {
    if (kInterrupts[i] != signal) continue;
    const struct sigaction& before = previous[i];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler == SIG_DFL) {
      // Default again and raised anew: it is delivered, and ends the process, once this
      // handler returns and unblocks it.
      ::signal(signal, SIG_DFL);
      ::raise(signal);
    } else if (before.sa_handler != SIG_IGN) {
      before.sa_handler(signal);
    }
  }
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterrupts) sigaddset(&set, signal);
  return set;
}

// Installs the handler once, for the signals that are not ignored: a run started with SIGHUP
// ignored (under nohup) keeps it ignored.
void installHandler() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = onInterrupt;
    action.sa_flags = SA_SIGINFO;
    action.sa_mask = interruptSet();
    for (std::size_t i = 0; i < sizeof kInterrupts / sizeof kInterrupts[0]; ++i) {
      if (::sigaction(kInterrupts[i], nullptr, &previous[i]) != 0) continue;
      if ((previous[i].sa_flags & SA_SIGINFO) == 0 && previous[i].sa_handler == SIG_IGN) continue;
      ::sigaction(kInterrupts[i], &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The signals that end a run wait while it lives, and come after.
class InterruptsWaiting {
 public:
  InterruptsWaiting() {
    const sigset_t set = interruptSet();
    ::sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~InterruptsWaiting() {
    const int code = errno;  // kept for the caller, who reads it after
    ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    errno = code;
  }
  InterruptsWaiting(const InterruptsWaiting&) = delete;
  InterruptsWaiting& operator=(const InterruptsWaiting&) = delete;

 private:
  sigset_t before_;
};

// The stream of `fd`, or the errno value once it is closed.
Result<std::FILE*, Errno> streamOf(int fd, const char* mode) {
  std::FILE* file = ::fdopen(fd, mode);
  if (file != nullptr) return file;
  const int code = errno;
  ::close(fd);
  return Errno{code};
}

}  // namespace

Result<std::FILE*, Errno> createTemporaryFile(const std::string& path, bool) {
  installHandler();
  int fd = -1;
  {
    // The signals wait while the file is made and its name armed: there is no moment in which the
    // file exists and an interrupt would leave it behind.
    const InterruptsWaiting waiting;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Errno{errno};
    if (path.size() < sizeof pendingName) {
      std::memcpy(pendingName, path.c_str(), path.size() + 1);
      armed = 1;
    }
  }
  Result<std::FILE*, Errno> opened = streamOf(fd, "w");
  if (!opened.ok()) {
    ::unlink(path.c_str());
    releaseTemporaryFile();
  }
  return opened;
}

void releaseTemporaryFile() { armed = 0; }

OpenedFile openScratchFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  path += "/quorvel-XXXXXX";
  int fd = -1;
  {
    // The name goes at once, with the signals that end a run waiting: nothing is left behind.
    const InterruptsWaiting waiting;
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::unlink(path.c_str());
  }
  const Result<std::FILE*, Errno> opened = streamOf(fd, "w+b");
  if (!opened.ok()) return opened.error().code;
  return opened.value();
}

}  // namespace quorvel::platform
