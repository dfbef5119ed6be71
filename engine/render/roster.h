#pragma once
#include <cstddef>
#include <vector>

namespace engine {

// A member's place in a roster. A copied component (Instantiate) is not on any roster
// until it is enabled itself, so the slot does not copy.
struct RosterSlot {
  static constexpr size_t kNone = static_cast<size_t>(-1);
  size_t index = kNone;
  RosterSlot() = default;
  RosterSlot(const RosterSlot&) {}
  RosterSlot& operator=(const RosterSlot&) { return *this; }
};

// The enabled instances of one component type, kept by the components themselves so the
// renderer never walks the scene. T has a `RosterSlot rosterSlot_`. Removal is O(1) and
// does not keep order.
template <class T>
class Roster {
 public:
  void Add(T* c) {
    if (c->rosterSlot_.index != RosterSlot::kNone) return;
    c->rosterSlot_.index = items_.size();
    items_.push_back(c);
  }
  void Remove(T* c) {
    size_t i = c->rosterSlot_.index;
    if (i == RosterSlot::kNone) return;
    items_[i] = items_.back();
    items_[i]->rosterSlot_.index = i;
    items_.pop_back();
    c->rosterSlot_.index = RosterSlot::kNone;
  }
  const std::vector<T*>& items() const { return items_; }

 private:
  std::vector<T*> items_;
};

}  // namespace engine
