// What the run hands to the command line as it goes: the text of reports and lists, written as it
// comes; the notices and failures, each printed there once in the tool's own forms; and the
// progress line of a search that takes long.
#pragma once

#include <memory>

#include "platform/output.h"
#include "run/searchprogress.h"
#include "util/message.h"

namespace quorvel {

class RunEdge {
 public:
  // The progress line while it lives.
  class Shown {
   public:
    virtual ~Shown() = default;
  };

  virtual ~RunEdge() = default;

  // Where reports and lists are written.
  virtual Output& out() = 0;
  // "Error: ...", "Warning: ..." and the like, in the order they are met.
  virtual void notice(const Notice& notice) = 0;
  // A failure, told; returns 1, the status it gives the run.
  virtual int failure(const Failure& failure) = 0;
  // Shows how far `progress` has come while the value returned lives ("-rank" counts its passes).
  virtual std::unique_ptr<Shown> showProgress(const SearchProgress& progress, bool ranking) = 0;

  void notices(const Notices& all) {
    for (const Notice& one : all) notice(one);
  }
};

}  // namespace quorvel
