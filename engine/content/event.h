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

}  // namespace engine
