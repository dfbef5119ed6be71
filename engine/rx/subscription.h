#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

namespace detail {
// What a subscription points back at: the shared state of one subject.
class SubscriptionSource {
 public:
  virtual ~SubscriptionSource() = default;
  virtual void Remove(uint64_t id) = 0;
};
}  // namespace detail

// One subscriber's hold on a subject. Disposing (or destroying the handle) stops delivery
// at once, also from inside a notification. Safe after the subject is gone.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::SubscriptionSource> source, uint64_t id) : source_(std::move(source)), id_(id) {}
  Subscription(Subscription&& o) noexcept : source_(std::move(o.source_)), id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Dispose();
      source_ = std::move(o.source_);
      id_ = o.id_;
      o.id_ = 0;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Dispose(); }

  void Dispose() {
    if (id_ == 0) return;
    if (auto s = source_.lock()) s->Remove(id_);
    source_.reset();
    id_ = 0;
  }
  bool IsActive() const { return id_ != 0 && !source_.expired(); }

  // Hands the subscription to `owner`: it ends when the object is destroyed.
  void AddTo(GameObject& owner);
  void AddTo(GameObject* owner) { AddTo(*owner); }

 private:
  std::weak_ptr<detail::SubscriptionSource> source_;
  uint64_t id_ = 0;
};

// Keeps the subscriptions bound to its object and disposes them when the object goes.
// A copy of the object (Instantiate) starts with none: they belong to the original.
class SubscriptionHolder final : public Component {
 public:
  SubscriptionHolder() = default;
  SubscriptionHolder(const SubscriptionHolder& o) : Component(o) {}

  void Add(Subscription s) { subscriptions_.push_back(std::move(s)); }
  size_t count() const { return subscriptions_.size(); }
  void OnDestroy() override { subscriptions_.clear(); }

 private:
  std::vector<Subscription> subscriptions_;
};

}  // namespace engine
