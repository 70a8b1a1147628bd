// The run from the command line: help and usage, the banner, the option scan, then the search
// (run/search.h), whose reports and lists are written as they come and whose every notice and
// failure is printed here, once, through the printer of messages.h.
#include "cli/run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "cli/help.h"
#include "cli/messages.h"
#include "cli/optionscan.h"
#include "cli/progress.h"
#include "platform/output.h"
#include "rom/romscan.h"
#include "run/edge.h"
#include "run/search.h"

namespace quorvel {
namespace {

// The edge of a run on the command line: standard output, the message forms, the progress line on
// standard error.
class CommandLineEdge : public RunEdge {
 public:
  explicit CommandLineEdge(Output& out) : out_(out) {}

  Output& out() override { return out_; }
  void notice(const Notice& notice) override { printNotice(notice, out_); }
  int failure(const Failure& failure) override { return printFailure(failure, out_); }

  std::unique_ptr<Shown> showProgress(const SearchProgress& progress, bool ranking) override {
    struct Line : Shown {
      Line(const SearchProgress& progress, bool ranking, Output& out)
          : line(progress, ranking, out) {}
      ProgressLine line;
    };
    return std::make_unique<Line>(progress, ranking, out_);
  }

 private:
  Output& out_;
};

// Whole words only, compared case by case: "-Help" is no match.
bool isAny(const char* arg, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (std::strcmp(arg, word) == 0) return true;
  }
  return false;
}

int run(int argc, char** argv, Output& out) {
  if (argc > 1 && argv[1] != nullptr) {
    if (isAny(argv[1], {"-help", "--help", "-h"})) {
      out.write(helpText());
      return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
      out.write(versionText());
      return 0;
    }
  }
  if (argc <= 2) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "quorvel";
    out.print("Usage: %s <filename> <string>\n", program);
    out.print("For an explanation of optional arguments, type \"%s -help\".\n", program);
    return 1;
  }
  // Before anything is written: standard output may be the ROM itself.
  if (const Status refused = refuseRomAsOutput(argv[1]); !refused.ok()) {
    return printFailure(refused.error(), out);
  }
  out.write(bannerText());
  const ParsedOptions parsed = parseOptions(argc, argv);
  printNotices(parsed.notices, out);
  if (parsed.fatal) return 1;
  CommandLineEdge edge(out);
  return runSearch(parsed.options, edge);
}

}  // namespace

int runQuorvel(int argc, char** argv) {
  std::clearerr(stdout);
  Output out(stdout);
  int status;
  try {
    status = run(argc, argv, out);
  } catch (const std::bad_alloc&) {
    printSystemError(systemError("Allocating memory", ENOMEM));
    status = 1;
  } catch (const std::system_error& error) {
    // Threads the system cannot start are left out where a job can do without them; anything
    // else of the system that the standard library throws ends the run with its report.
    printSystemError(SystemError{"Running the search", error.code().message()});
    status = 1;
  }
  // A report that could not be written has not been seen: that is a failure of its own.
  if (const Status finished = out.finish(); !finished.ok()) {
    printSystemError(finished.error());
    status = 1;
  }
  return status;
}

}  // namespace quorvel
