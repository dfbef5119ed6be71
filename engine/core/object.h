#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

namespace object_detail {
struct SlotTable {
  std::vector<uint32_t> generation{0};  // slot 0 is never used: a null Ref
  std::vector<uint32_t> freeSlots;
  uint64_t nextInstanceId = 1;
};
inline SlotTable& Slots() {
  static SlotTable t;
  return t;
}
}  // namespace object_detail

// Base of everything a Ref<T> can point at. Each live object holds a slot in a global
// generation table; a Ref remembers the slot and generation and reads null once the
// object is gone, so a stale handle is never a dangling pointer.
class Object {
 public:
  Object();
  Object(const Object& other);  // a copy is a new object with its own slot
  Object& operator=(const Object&);
  virtual ~Object();

  uint32_t Slot() const { return slot_; }
  uint32_t Generation() const { return generation_; }
  // Unique across the run, increasing in creation order; used for deterministic sorting.
  uint64_t InstanceId() const { return instanceId_; }

  // Inline: every Ref read asks it.
  static bool IsAlive(uint32_t slot, uint32_t generation) {
    const std::vector<uint32_t>& g = object_detail::Slots().generation;
    return slot != 0 && slot < g.size() && g[slot] == generation;
  }

 private:
  void Acquire();
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
  uint64_t instanceId_ = 0;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Reset(p); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) {
    Reset(other.Get());
  }

  T* Get() const { return (ptr_ && Object::IsAlive(slot_, gen_)) ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  void Reset(T* p = nullptr) {
    ptr_ = p;
    if (p) {
      const Object* o = p;
      slot_ = o->Slot();
      gen_ = o->Generation();
    } else {
      slot_ = gen_ = 0;
    }
  }

 private:
  T* ptr_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t gen_ = 0;
};

}  // namespace engine
