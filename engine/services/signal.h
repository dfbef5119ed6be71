#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::services {

// A list of handlers that an outside service calls, in the order they were added.
template <class... A>
class Signal {
 public:
  using Token = uint64_t;
  Token Add(std::function<void(A...)> fn) {
    handlers_.push_back({++last_, std::move(fn)});
    return last_;
  }
  void Remove(Token t) {
    std::erase_if(handlers_, [t](const auto& h) { return h.first == t; });
  }
  void Clear() { handlers_.clear(); }
  size_t Count() const { return handlers_.size(); }
  // A handler may add or remove handlers; the call goes to those present when it began.
  void operator()(A... a) const {
    auto copy = handlers_;
    for (auto& [t, fn] : copy)
      if (fn) fn(a...);
  }

 private:
  std::vector<std::pair<Token, std::function<void(A...)>>> handlers_;
  Token last_ = 0;
};

}  // namespace engine::services
