// Child processes for the tests that run the tool from outside: fork, exec and two pipes read
// with poll, so neither stream can fill up and stall the child.
#include "support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace quorvel::testing {

namespace {

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void makePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throwErrno("pipe2");
}

// In the child, after fork: only async-signal-safe calls until exec.
[[noreturn]] void execChild(char* const* argv, const ProcessOptions& options, int in, int out,
                            int err, const char* terminal) {
  if (terminal != nullptr) {
    // A session of its own, whose controlling terminal the pseudo-terminal becomes.
    if (::setsid() < 0) ::_exit(126);
    const int slave = ::open(terminal, O_RDWR);
    if (slave < 0) ::_exit(126);
    in = out = slave;
  }
  if (options.unprivileged && ::geteuid() == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(126);
    }
  }
  if (::chdir(options.directory.c_str()) != 0) ::_exit(126);
  // As a shell starts a program: SIGPIPE at its default (the tests ignore it themselves), and no
  // core file from a run that a signal ends, which would count as a file it left behind.
  ::signal(SIGPIPE, SIG_DFL);
  struct rlimit noCore {};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (options.fileSizeLimit) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*options.fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (options.stdoutToDevFull) {
    out = ::open("/dev/full", O_WRONLY);
    if (out < 0) ::_exit(126);
  }
  if (options.stdoutWithoutReader) {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(126);
    ::close(ends[0]);
    ::signal(SIGPIPE, SIG_IGN);
    out = ends[1];
  }
  if (options.addressSpaceLimit) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(*options.addressSpaceLimit);
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  if (!options.stdoutFile.empty()) {
    out = ::open(options.stdoutFile.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (out < 0) ::_exit(126);
  }
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
  for (const int fd : options.closedDescriptors) ::close(fd);
  ::execv(argv[0], argv);
  ::_exit(127);
}

// Writes `input` into the FIFO at `path` once a reader has it open, then closes it, or with
// `holdOpen` only once `done` is set; gives up when `done` is set before any reader came.
void feedFifo(const std::string& path, const std::string& input, bool holdOpen,
              const std::atomic<bool>& done) {
  int fd = -1;
  while (fd < 0 && !done) {
    fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (fd < 0) return;
  ::fcntl(fd, F_SETFL, 0);
  for (std::size_t written = 0; written < input.size();) {
    const ssize_t put = ::write(fd, input.data() + written, input.size() - written);
    if (put <= 0) break;
    written += static_cast<std::size_t>(put);
  }
  while (holdOpen && !done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::close(fd);
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int in[2], out[2], err[2];
  makePipe(in);
  makePipe(out);
  makePipe(err);
  int master = -1;
  int slave = -1;  // held by the parent too, so that the master never reads as closed early
  std::string terminal;
  if (options.terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throwErrno("posix_openpt");
    terminal = ::ptsname(master);
    slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) throwErrno("open");
    // Wide enough that no line of a test wraps.
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 250;
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  const pid_t pid = ::fork();
  if (pid < 0) throwErrno("fork");
  if (pid == 0) {
    execChild(args.data(), options, in[0], out[1], err[1],
              terminal.empty() ? nullptr : terminal.c_str());
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (master >= 0) {
    // The terminal stands in for standard input (closed at once, as no input is fed) and output.
    ::close(out[0]);
    out[0] = master;
  }

  // Feed the input, if any, while reading both outputs; a child that stops reading early makes
  // the write end see EPIPE, which is not an error here.
  ::signal(SIGPIPE, SIG_IGN);
  std::atomic<bool> childDone = false;
  std::thread fifoWriter;
  if (!options.fifo.empty()) {
    fifoWriter = std::thread(feedFifo, options.fifo, options.input.value_or(""),
                             options.fifoHeldOpen, std::cref(childDone));
  }
  const std::string input = options.fifo.empty() ? options.input.value_or("") : "";
  std::size_t written = 0;
  int inFd = in[1];
  if (written == input.size()) {
    ::close(inFd);
    inFd = -1;
  }
  ProcessResult result;
  int outFd = out[0], errFd = err[0];
  // Until whenStdoutFull has run, standard output is left in its pipe; the pipe counts as full
  // from half its capacity on, since the child can then write at most the other half (and what
  // its own buffer holds) before it blocks.
  bool holdingStdout = static_cast<bool>(options.whenStdoutFull);
  const int stdoutCapacity = ::fcntl(outFd, F_GETPIPE_SZ);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.hangLimitSeconds);
  bool killed = false;
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    if (master >= 0 && errFd < 0) {
      // The run is over (its standard error closed): what the terminal holds is all it printed.
      char rest[65536];
      ::fcntl(master, F_SETFL, O_NONBLOCK);
      for (ssize_t got; (got = ::read(master, rest, sizeof rest)) > 0;) {
        result.out.append(rest, static_cast<std::size_t>(got));
      }
      ::close(master);
      ::close(slave);
      master = outFd = -1;
      continue;
    }
    pollfd fds[3] = {{outFd, static_cast<short>(holdingStdout ? 0 : POLLIN), 0},
                     {errFd, POLLIN, 0},
                     {inFd, POLLOUT, 0}};
    int timeout = -1;
    if (!killed) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      timeout = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    if (holdingStdout) timeout = std::min(timeout < 0 ? 1 : timeout, 1);
    if (::poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      throwErrno("poll");
    }
    if (!killed && std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      killed = result.killedAsHung = true;
    }
    if (holdingStdout) {
      int queued = 0;
      ::ioctl(outFd, FIONREAD, &queued);
      if (queued >= stdoutCapacity / 2 || (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
        holdingStdout = false;
        options.whenStdoutFull();
      }
      fds[0].revents = 0;
    }
    char chunk[65536];
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd : errFd;
      if (fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got > 0) {
        (i == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(got));
      } else {
        ::close(fd);
        fd = -1;
      }
    }
    if (inFd >= 0 && fds[2].revents != 0) {
      const ssize_t put = ::write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      if (put <= 0 || written == input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throwErrno("waitpid");
  }
  childDone = true;
  if (fifoWriter.joinable()) fifoWriter.join();
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/quorvel-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throwErrno("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may take write permission away from the directory; give it back before removing it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

long addressSpaceToStart(const std::string& binary, const std::string& directory) {
  auto starts = [&](long limit) {
    ProcessOptions options;
    options.directory = directory;
    options.addressSpaceLimit = limit;
    return runProcess({binary, "-help"}, options).status == 0;
  };
  long low = 1 << 20, high = 64 << 20;  // -help fails with `low` and runs with `high`
  if (!starts(high)) return high;
  while (high - low > 16 << 10) {
    const long middle = (low + high) / 2;
    (starts(middle) ? high : low) = middle;
  }
  return high;
}

}  // namespace quorvel::testing
