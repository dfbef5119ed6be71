/*
 * Moves a subscription into its owner's SubscriptionHolder, added on first use, which leaves the
 * caller's handle inactive.
 */
#include "engine/rx/subscription.h"

namespace engine {

void Subscription::AddTo(GameObject& owner) {
  auto* holder = owner.GetComponent<SubscriptionHolder>();
  if (!holder) holder = owner.AddComponent<SubscriptionHolder>();
  holder->Add(std::move(*this));
}

}  // namespace engine
