// Work on the parts of an input spread over threads, with what it gives handed to one consumer
// in part order, exactly as if the parts had been done one after another; memory stays bounded
// however far the threads run ahead.
//
// Each part gets a producer, made by the caller's factory on the thread that runs it (numbered
// from 0, so that each thread may keep things of its own), that gives its events one at a time
// (`bool next(Event&)`, false at its end). On one thread the consumer pulls from the producers
// itself. On several, workers take the parts in runs of consecutive ones (a run of one part where
// there are few, of up to 16 where there are thousands, as the small files of a folder), at most
// a window of runs beyond the one the consumer reads, and each fills its run's slot with events up
// to a limit, where it waits for the consumer; the consumer reads the slots in order. A worker or
// the consumer is woken only when the other has done what it waits for: a run's events, or room
// in its slot. A worker that throws hands the exception to the consumer, which meets it when it
// reaches that part.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "util/threads.h"

namespace quorvel {

// `SlotEvents` are the events a slot holds before its worker waits, and `Batch` those a worker
// hands over at once: fewer for events that are large (a batch of hits each).
template <class Producer, class Event, std::size_t SlotEvents = 512, std::size_t Batch = 128>
class OrderedParts {
 public:
  using Make = std::function<Producer(std::size_t part, std::size_t thread)>;

  static constexpr std::size_t kSlotEvents = SlotEvents;
  static constexpr std::size_t kBatch = Batch;
  // The most parts of one run.
  static constexpr std::size_t kMaxRun = 16;

  // Runs the producers of parts [0, parts) made by `make` on up to `threads` threads (on the
  // caller's alone for one thread or one part), which the factory is told the number of. Where
  // the system starts fewer, the parts go to those that started; where it starts none, to the
  // caller's thread.
  OrderedParts(std::size_t parts, unsigned threads, Make make)
      : parts_(parts), make_(std::move(make)) {
    const std::size_t workers = threadsFor(parts, threads);
    if (workers <= 1) return;
    // Runs of a part each while there are a few dozen parts a thread, longer beyond: a worker
    // and the consumer then meet once a run, not once a part.
    run_ = std::clamp<std::size_t>(parts / (workers * 32), 1, kMaxRun);
    runs_ = (parts + run_ - 1) / run_;
    window_ = 2 * workers;
    slots_ = std::make_unique<Slot[]>(window_);
    for (std::size_t i = 0; i < workers; ++i) {
      if (!startThread(threads_, [this, i] { work(i); })) break;
    }
  }

  ~OrderedParts() {
    stop();
    for (std::thread& thread : threads_) thread.join();
  }

  OrderedParts(const OrderedParts&) = delete;
  OrderedParts& operator=(const OrderedParts&) = delete;

  // The next event in part order and its part; false after the last part's last.
  bool next(std::size_t& part, Event& event) {
    if (threads_.empty()) return pull(part, event);
    for (;;) {
      if (!taken_.empty()) {
        part = taken_.front().first;
        event = std::move(taken_.front().second);
        taken_.pop_front();
        return true;
      }
      if (current_ >= runs_) return false;
      std::unique_lock lock(mutex_);
      Slot& slot = slots_[current_ % window_];
      while (!(slot.run == current_ && (!slot.events.empty() || slot.done))) {
        consumerWaiting_ = true;
        ready_.wait(lock);
        consumerWaiting_ = false;
      }
      if (!slot.events.empty()) {
        taken_.swap(slot.events);
        if (slot.workerWaiting) slot.room.notify_one();
        continue;
      }
      std::exception_ptr error = std::move(slot.error);
      slot.run = SIZE_MAX;
      slot.done = false;
      ++current_;
      if (claimsWaiting_ > 0) claim_.notify_one();
      lock.unlock();
      if (error) std::rethrow_exception(error);
    }
  }

  // Ends the work: the workers stop when they next hand events over, and next() is not to be
  // called again. (Producers that take long between events are best told by a flag of their
  // own, such as a scan's ScanWatch.)
  void stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (std::size_t i = 0; i < window_; ++i) slots_[i].room.notify_all();
    claim_.notify_all();
    ready_.notify_all();
  }

 private:
  // The events of the run of parts a worker took; the consumer and that worker wait on each
  // other through it alone, so that neither wakes more threads than need it.
  struct Slot {
    std::size_t run = SIZE_MAX;  // the run it holds the events of, once a worker took it
    std::deque<std::pair<std::size_t, Event>> events;  // with their parts
    bool done = false;
    std::exception_ptr error;
    std::condition_variable room;  // for its worker: the consumer took its events
    bool workerWaiting = false;
  };

  bool pull(std::size_t& part, Event& event) {
    for (;;) {
      if (pulled_ >= parts_) return false;
      if (!producer_) producer_.emplace(make_(pulled_, 0));
      if (producer_->next(event)) {
        part = pulled_;
        return true;
      }
      producer_.reset();
      ++pulled_;
    }
  }

  void work(std::size_t thread) {
    std::vector<std::pair<std::size_t, Event>> batch;
    for (;;) {
      std::size_t run;
      {
        std::unique_lock lock(mutex_);
        while (!stopping_ && next_ < runs_ && next_ >= current_ + window_) {
          ++claimsWaiting_;
          claim_.wait(lock);
          --claimsWaiting_;
        }
        if (stopping_ || next_ >= runs_) return;
        run = next_++;
        slots_[run % window_].run = run;
      }
      Slot& slot = slots_[run % window_];
      auto hand = [&](bool done, std::exception_ptr error) {
        std::unique_lock lock(mutex_);
        while (!stopping_ && slot.events.size() >= kSlotEvents) {
          slot.workerWaiting = true;
          slot.room.wait(lock);
          slot.workerWaiting = false;
        }
        if (stopping_) return false;
        for (auto& event : batch) slot.events.push_back(std::move(event));
        batch.clear();
        slot.done = done;
        slot.error = std::move(error);
        if (consumerWaiting_) ready_.notify_one();
        return true;
      };
      const std::size_t first = run * run_;
      const std::size_t end = std::min(parts_, first + run_);
      std::size_t part = first;
      try {
        bool going = true;
        for (; going && part < end; ++part) {
          Producer producer = make_(part, thread);
          Event event;
          while (going && producer.next(event)) {
            batch.emplace_back(part, std::move(event));
            if (batch.size() == kBatch) going = hand(false, nullptr);
          }
        }
        if (!going || !hand(true, nullptr)) return;
      } catch (...) {
        // What the producers gave before the one that threw comes first.
        if (!hand(true, std::current_exception())) return;
      }
    }
  }

  std::size_t parts_;
  Make make_;
  // One thread: the part being pulled, and its producer.
  std::size_t pulled_ = 0;
  std::optional<Producer> producer_;
  // Several threads.
  std::size_t run_ = 1;      // parts in a run
  std::size_t runs_ = 0;
  std::size_t current_ = 0;  // the run the consumer reads
  std::size_t window_ = 0;   // runs a worker may take beyond the consumer's
  std::unique_ptr<Slot[]> slots_;
  std::deque<std::pair<std::size_t, Event>> taken_;  // events of the current run from its slot
  std::size_t next_ = 0;     // the next run for a worker to take
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_;   // an event or the end of a run, for the consumer
  bool consumerWaiting_ = false;
  std::condition_variable claim_;   // a run the window lets a worker take
  std::size_t claimsWaiting_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace quorvel
