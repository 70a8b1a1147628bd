// Work on the parts of an input spread over threads, with what it gives handed to one consumer
// in part order, exactly as if the parts had been done one after another; memory stays bounded
// however far the threads run ahead.
//
// Each part gets a producer, made by the caller's factory on the thread that runs it (numbered
// from 0, so that each thread may keep things of its own), that gives its events one at a time
// (`bool next(Event&)`, false at its end). On one thread the consumer pulls from the producers
// itself. On several, workers take the parts in order, at most a window of parts beyond the one
// the consumer reads, and each fills its part's slot with events up to a limit, where it waits
// for the consumer; the consumer reads the slots in part order. A worker that throws hands the
// exception to the consumer, which meets it when it reaches that part.
#pragma once

#include <condition_variable>
#include <algorithm>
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

  // Runs the producers of parts [0, parts) made by `make` on up to `threads` threads (on the
  // caller's alone for one thread or one part), which the factory is told the number of. Where
  // the system starts fewer, the parts go to those that started; where it starts none, to the
  // caller's thread.
  OrderedParts(std::size_t parts, unsigned threads, Make make)
      : parts_(parts), make_(std::move(make)) {
    const std::size_t workers = threadsFor(parts, threads);
    if (workers <= 1) return;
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
        event = std::move(taken_.front());
        taken_.pop_front();
        part = current_;
        return true;
      }
      if (current_ >= parts_) return false;
      std::unique_lock lock(mutex_);
      Slot& slot = slots_[current_ % window_];
      while (!(slot.part == current_ && (!slot.events.empty() || slot.done))) {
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
      slot.part = SIZE_MAX;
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
  // The events of the part a worker took; the consumer and that worker wait on each other
  // through it alone, so that neither wakes more threads than need it.
  struct Slot {
    std::size_t part = SIZE_MAX;  // the part it holds the events of, once a worker took it
    std::deque<Event> events;
    bool done = false;
    std::exception_ptr error;
    std::condition_variable room;  // for its worker: the consumer took its events
    bool workerWaiting = false;
  };

  bool pull(std::size_t& part, Event& event) {
    for (;;) {
      if (current_ >= parts_) return false;
      if (!producer_) producer_.emplace(make_(current_, 0));
      if (producer_->next(event)) {
        part = current_;
        return true;
      }
      producer_.reset();
      ++current_;
    }
  }

  void work(std::size_t thread) {
    std::vector<Event> batch;
    for (;;) {
      std::size_t part;
      {
        std::unique_lock lock(mutex_);
        while (!stopping_ && next_ < parts_ && next_ >= current_ + window_) {
          ++claimsWaiting_;
          claim_.wait(lock);
          --claimsWaiting_;
        }
        if (stopping_ || next_ >= parts_) return;
        part = next_++;
        slots_[part % window_].part = part;
      }
      Slot& slot = slots_[part % window_];
      auto hand = [&](bool done, std::exception_ptr error) {
        std::unique_lock lock(mutex_);
        while (!stopping_ && slot.events.size() >= kSlotEvents) {
          slot.workerWaiting = true;
          slot.room.wait(lock);
          slot.workerWaiting = false;
        }
        if (stopping_) return false;
        for (Event& event : batch) slot.events.push_back(std::move(event));
        batch.clear();
        slot.done = done;
        slot.error = std::move(error);
        if (consumerWaiting_) ready_.notify_one();
        return true;
      };
      try {
        Producer producer = make_(part, thread);
        Event event;
        bool going = true;
        while (going && producer.next(event)) {
          batch.push_back(std::move(event));
          if (batch.size() == kBatch) going = hand(false, nullptr);
        }
        if (!going || !hand(true, nullptr)) return;
      } catch (...) {
        // What the producer gave before it threw comes first.
        if (!hand(true, std::current_exception())) return;
      }
    }
  }

  std::size_t parts_;
  Make make_;
  std::size_t current_ = 0;  // the part the consumer reads
  // One thread: the producer of the current part.
  std::optional<Producer> producer_;
  // Several threads.
  std::size_t window_ = 0;  // parts a worker may take beyond the consumer's
  std::unique_ptr<Slot[]> slots_;
  std::deque<Event> taken_;  // events of the current part taken from its slot
  std::size_t next_ = 0;     // the next part for a worker to take
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_;   // an event or the end of a part, for the consumer
  bool consumerWaiting_ = false;
  std::condition_variable claim_;   // a part the window lets a worker take
  std::size_t claimsWaiting_ = 0;
  std::vector<std::thread> threads_;
};

}  // namespace quorvel
