/*
 * Gives each object a slot in the shared generation table and returns it on destruction. The
 * generation rises at both ends, so handles to a former owner no longer match.
 */
#include "engine/core/object.h"

#include <vector>

namespace engine {
namespace {
object_detail::SlotTable& Table() { return object_detail::Slots(); }
}  // namespace

Object::Object() { Acquire(); }
Object::Object(const Object&) { Acquire(); }
Object& Object::operator=(const Object&) { return *this; }  // identity is not copied

void Object::Acquire() {
  object_detail::SlotTable& t = Table();
  if (!t.freeSlots.empty()) {
    slot_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot_ = static_cast<uint32_t>(t.generation.size());
    t.generation.push_back(0);
  }
  // A fresh slot goes to 1 here and 2 on destruction, so its next owner gets 3.
  generation_ = ++t.generation[slot_];
  instanceId_ = t.nextInstanceId++;
}

Object::~Object() {
  object_detail::SlotTable& t = Table();
  ++t.generation[slot_];
  t.freeSlots.push_back(slot_);
}
}  // namespace engine
