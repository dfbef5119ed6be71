#include "engine/content/event.h"

#include "engine/content/codec.h"

namespace engine {

void Event::Invoke() const {
  // Copies: a handler may change the event it is called from.
  auto bs = bindings;
  for (auto& b : bs)
    if (Component* c = b.instance.Get(); c && b.call) b.call(*c);
  auto ls = listeners_;
  for (auto& l : ls) l();
}

namespace content {
namespace {
// A copied binding calls the copy of its component, when the copy holds one.
template <class Binding>
void RemapBindings(std::vector<Binding>& bindings, const RefMap& map) {
  for (auto& b : bindings) {
    Component* c = b.instance.Get();
    if (!c) continue;
    auto it = map.find(c);
    if (it != map.end()) b.instance = static_cast<Component*>(it->second);
  }
}
}  // namespace

void RemapEvent(Event& e, const RefMap& map) { RemapBindings(e.bindings, map); }
void RemapFloatFunction(FloatFunction& f, const RefMap& map) { RemapBindings(f.bindings, map); }
}  // namespace content
}  // namespace engine
