#include "engine/content/event.h"

#include "engine/content/codec.h"

namespace engine {

void Event::Invoke() const {
  // Copies, both taken before any call: a handler may change the event it is called from,
  // or destroy the object that holds it (a binding that loads another scene).
  auto bs = bindings;
  auto ls = listeners_;
  for (auto& b : bs)
    if (Component* c = b.instance.Get(); c && b.call) b.call(*c);
  for (auto& l : ls) l();
}

namespace content {
void RemapEvent(Event& e, const RefMap& map) {
  for (auto& b : e.bindings) {
    Component* c = b.instance.Get();
    if (!c) continue;
    auto it = map.find(c);
    if (it != map.end()) b.instance = static_cast<Component*>(it->second);
  }
}
}  // namespace content
}  // namespace engine
