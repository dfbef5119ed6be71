#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/rx/subscription.h"

namespace engine {

// A stream of values pushed by OnNext to every subscriber, synchronously, in subscription
// order. During a notification:
//  - a subscriber added is not called for it (it gets the next one);
//  - a subscriber disposed is not called after the disposal;
//  - OnNext from inside a subscriber delivers the nested value to everyone first
//    (depth-first, like any call chain), then the outer delivery carries on;
//  - the subject may be destroyed: delivery stops and nothing dangles.
// A subscriber that throws ends that delivery; the exception goes to OnNext's caller.
template <class T>
class Subject {
 public:
  using Handler = std::function<void(const T&)>;

  Subject() : state_(std::make_shared<State>()) {}
  ~Subject() { state_->closed = true; }
  Subject(const Subject&) = delete;
  Subject& operator=(const Subject&) = delete;

  Subscription Subscribe(Handler fn) {
    uint64_t id = state_->nextId++;
    state_->entries.push_back(std::make_shared<Entry>(Entry{id, std::move(fn), true}));
    return Subscription(state_, id);
  }

  void OnNext(const T& value) {
    // Local owners: a subscriber may destroy this subject or add subscribers (which can
    // reallocate the list) while we are inside its call.
    std::shared_ptr<State> state = state_;
    const size_t count = state->entries.size();
    ++state->depth;
    struct Leave {
      State& s;
      ~Leave() {
        if (--s.depth == 0) s.Compact();
      }
    } leave{*state};
    for (size_t i = 0; i < count && !state->closed; ++i) {
      std::shared_ptr<Entry> e = state->entries[i];
      if (e->live) e->fn(value);
    }
  }

  size_t ObserverCount() const {
    size_t n = 0;
    for (auto& e : state_->entries) n += e->live ? 1 : 0;
    return n;
  }
  bool HasObservers() const { return ObserverCount() > 0; }

 private:
  struct Entry {
    uint64_t id;
    Handler fn;
    bool live;
  };
  struct State final : detail::SubscriptionSource {
    std::vector<std::shared_ptr<Entry>> entries;
    uint64_t nextId = 1;
    int depth = 0;
    bool closed = false;

    void Remove(uint64_t id) override {
      for (auto& e : entries) {
        if (e->id == id) e->live = false;
      }
      if (depth == 0) Compact();
    }
    // Only outside deliveries: indexes held by an OnNext in progress must stay valid.
    void Compact() {
      std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return !e->live; });
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine
