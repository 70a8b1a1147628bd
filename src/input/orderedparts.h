// Work on the parts of an input spread over threads, with what it gives handed to one consumer
// in part order, exactly as if the parts had been done one after another; memory stays bounded
// however far the threads run ahead.
//
// Each part gets a producer, made by the caller's factory, that gives its events one at a time
// (`bool next(Event&)`, false at its end). On one thread the consumer pulls from the producers
// itself. On several, workers take the parts in order, at most a window of parts beyond the one
// the consumer reads, and each fills its part's slot with events up to a limit, where it waits
// for the consumer; the consumer reads the slots in part order. A worker that throws hands the
// exception to the consumer, which meets it when it reaches that part.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel {

// The threads to spread work over: one per core the system reports, at least one.
inline unsigned workerThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

template <class Producer, class Event>
class OrderedParts {
 public:
  using Make = std::function<Producer(std::size_t part)>;

  // Events a slot holds before its worker waits, and events a worker hands over at once.
  static constexpr std::size_t kSlotEvents = 256;
  static constexpr std::size_t kBatch = 32;

  // Runs the producers of parts [0, parts) made by `make` on up to `threads` threads (on the
  // caller's alone for one thread or one part).
  OrderedParts(std::size_t parts, unsigned threads, Make make)
      : parts_(parts), make_(std::move(make)) {
    const std::size_t workers = std::min<std::size_t>(threads, parts);
    if (workers <= 1) return;
    window_ = 2 * workers;
    slots_.resize(window_);
    for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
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
      ready_.wait(lock, [&] { return slot.part == current_ && (!slot.events.empty() || slot.done); });
      if (!slot.events.empty()) {
        taken_.swap(slot.events);
        room_.notify_all();
        continue;
      }
      std::exception_ptr error = std::move(slot.error);
      slot = Slot{};
      ++current_;
      room_.notify_all();
      lock.unlock();
      if (error) std::rethrow_exception(error);
    }
  }

  // Ends the work: the workers stop when they next hand events over, and next() is not to be
  // called again. (Producers that take long between events are best told by a flag of their
  // own, such as a scan's ScanWatch.)
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    ready_.notify_all();
  }

 private:
  struct Slot {
    std::size_t part = SIZE_MAX;  // the part it holds the events of, once a worker took it
    std::deque<Event> events;
    bool done = false;
    std::exception_ptr error;
  };

  bool pull(std::size_t& part, Event& event) {
    for (;;) {
      if (current_ >= parts_) return false;
      if (!producer_) producer_.emplace(make_(current_));
      if (producer_->next(event)) {
        part = current_;
        return true;
      }
      producer_.reset();
      ++current_;
    }
  }

  void work() {
    std::vector<Event> batch;
    for (;;) {
      std::size_t part;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopping_ || next_ >= parts_ || next_ < current_ + window_; });
        if (stopping_ || next_ >= parts_) return;
        part = next_++;
        slots_[part % window_].part = part;
      }
      Slot& slot = slots_[part % window_];
      auto hand = [&](bool done, std::exception_ptr error) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopping_ || slot.events.size() < kSlotEvents; });
        if (stopping_) return false;
        for (Event& event : batch) slot.events.push_back(std::move(event));
        batch.clear();
        slot.done = done;
        slot.error = std::move(error);
        ready_.notify_all();
        return true;
      };
      try {
        Producer producer = make_(part);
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
  std::size_t window_ = 0;
  std::vector<Slot> slots_;
  std::deque<Event> taken_;  // events of the current part taken from its slot
  std::size_t next_ = 0;     // the next part for a worker to take
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable ready_;  // an event or the end of a part for the consumer
  std::condition_variable room_;   // room in a slot, or in the window, for the workers
  std::vector<std::thread> threads_;
};

}  // namespace quorvel
