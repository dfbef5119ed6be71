/*
 * Reads an Animator's parameters, each kind from its own map, and registers the component with its
 * speed field.
 */
#include "engine/anim/animator.h"

#include "engine/content/registry.h"

namespace engine {

namespace {
template <class M>
auto ValueOr(const M& m, const std::string& k, typename M::mapped_type fallback) {
  // Uses find because indexing would insert the missing name, and HasParameter would then report a
  // parameter nobody set.
  auto it = m.find(k);
  return it == m.end() ? fallback : it->second;
}
}  // namespace

float Animator::GetFloat(const std::string& name) const { return ValueOr(floats_, name, 0.f); }
int Animator::GetInteger(const std::string& name) const { return ValueOr(ints_, name, 0); }
bool Animator::GetBool(const std::string& name) const { return ValueOr(bools_, name, false); }
bool Animator::HasParameter(const std::string& name) const {
  return floats_.count(name) || ints_.count(name) || bools_.count(name);
}

void RegisterAnim(Registry& r) { r.Component<Animator>("Animator").Field("speed", &Animator::speed); }

}  // namespace engine
