#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

// An editor-bound event: a list of bindings {target path, component, method} set in
// content, plus listeners added by code. Invoke calls the bindings, then the listeners.
class Event {
 public:
  struct Binding {
    std::string target, component, method;
    Ref<Component> instance;
    std::function<void(Component&)> call;
  };
  std::vector<Binding> bindings;
  void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke() const;
  size_t Count() const { return bindings.size() + listeners_.size(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

// A function bound in content: {target path, component, method} naming a method that
// takes nothing and returns R (float or bool), or a function set by code. Empty when
// neither is set or the bound component is gone.
template <class R>
class BoundFunction {
 public:
  struct Binding {
    std::string target, component, method;
    Ref<Component> instance;
    std::function<R(Component&)> call;
  };
  std::vector<Binding> bindings;  // content binds at most one
  std::function<R()> code;

  explicit operator bool() const {
    if (code) return true;
    return !bindings.empty() && bindings.front().instance.Get() && bindings.front().call;
  }
  R operator()() const {
    if (code) return code();
    if (!bindings.empty())
      if (Component* c = bindings.front().instance.Get(); c && bindings.front().call) return bindings.front().call(*c);
    return R{};
  }
};
using FloatFunction = BoundFunction<float>;
using BoolFunction = BoundFunction<bool>;

}  // namespace engine
