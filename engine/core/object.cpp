#include "engine/core/object.h"

#include <vector>

namespace engine {
namespace {
struct SlotTable {
  std::vector<uint32_t> generation{0};  // slot 0 is never used: a null Ref
  std::vector<uint32_t> freeSlots;
  uint64_t nextInstanceId = 1;
};
SlotTable& Table() {
  static SlotTable t;
  return t;
}
}  // namespace

Object::Object() { Acquire(); }
Object::Object(const Object&) { Acquire(); }
Object& Object::operator=(const Object&) { return *this; }  // identity is not copied

void Object::Acquire() {
  SlotTable& t = Table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.generation.size());
    t.generation.push_back(0);
  }
  generation_ = ++t.generation[slot_];
  instanceId_ = t.nextInstanceId++;
}

Object::~Object() {
  SlotTable& t = Table();
  ++t.generation[slot_];
  t.freeSlots.push_back(slot_);
}

bool Object::IsAlive(uint32_t slot, uint32_t generation) {
  SlotTable& t = Table();
  return slot != 0 && slot < t.generation.size() && t.generation[slot] == generation;
}
}  // namespace engine
