/*
 * Checks when a Subject delivers and when it stops: on disposal, on destruction, after an
 * exception and when a bound game object goes. Subscribers mostly write to a shared call log, so
 * one comparison covers who was called, with what value and in which order. Subscriptions are held
 * in variables because a handle that ends also ends its subscription; AddTo hands that ownership
 * to a game object instead.
 */
#include "engine/rx/subject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/testing/world.h"

namespace engine {
namespace {

using Calls = std::vector<std::string>;

TEST(Subject, DeliversInSubscriptionOrderUntilDisposed) {
  Subject<int> s;
  Calls calls;
  Subscription a = s.Subscribe([&](const int& v) { calls.push_back("a" + std::to_string(v)); });
  Subscription b = s.Subscribe([&](const int& v) { calls.push_back("b" + std::to_string(v)); });
  Subscription c = s.Subscribe([&](const int& v) { calls.push_back("c" + std::to_string(v)); });
  s.OnNext(1);
  b.Dispose();
  s.OnNext(2);
  {
    Subscription moved = std::move(c);  // moving keeps it; the moved-to handle ending ends it
    s.OnNext(3);
  }
  // c ended with the inner scope, so only a is left.
  s.OnNext(4);
  EXPECT_EQ(calls, (Calls{"a1", "b1", "c1", "a2", "c2", "a3", "c3", "a4"}));
  EXPECT_EQ(s.ObserverCount(), 1u);
  a.Dispose();
  a.Dispose();  // twice is harmless
  EXPECT_FALSE(s.HasObservers());
}

TEST(Subject, ChangesDuringANotification) {
  Subject<int> s;
  Calls calls;
  std::optional<Subscription> late, victim;
  std::vector<Subscription> subs;
  // Subscribed first, so its changes happen before the other two get their turn.
  subs.push_back(s.Subscribe([&](const int& v) {
    calls.push_back("first" + std::to_string(v));
    if (v == 1) {
      // Added now: not called for 1, called for 2. Also forces the list to grow.
      late = s.Subscribe([&](const int& w) { calls.push_back("late" + std::to_string(w)); });
      for (int i = 0; i < 20; ++i) subs.push_back(s.Subscribe([](const int&) {}));
      // Removed now, before its turn: not called for 1.
      victim->Dispose();
    }
  }));
  subs.push_back(s.Subscribe([&](const int& v) {
    calls.push_back("self" + std::to_string(v));
    // Index 1 is this subscriber's own handle. OnNext holds the entry while calling it, and the
    // list is compacted only after the delivery.
    subs[1].Dispose();  // disposing itself while running is safe
  }));
  victim = s.Subscribe([&](const int& v) { calls.push_back("victim" + std::to_string(v)); });
  // Delivery covers the three entries present at the start; the 21 added meanwhile lie beyond that
  // count.
  s.OnNext(1);
  s.OnNext(2);
  EXPECT_EQ(calls, (Calls{"first1", "self1", "first2", "late2"}));
}

TEST(Subject, ReentrantOnNextIsDeliveredDepthFirst) {
  Subject<int> s;
  Calls calls;
  Subscription a = s.Subscribe([&](const int& v) {
    calls.push_back("a" + std::to_string(v));
    if (v < 3) s.OnNext(v + 1);
  });
  Subscription b = s.Subscribe([&](const int& v) { calls.push_back("b" + std::to_string(v)); });
  s.OnNext(1);
  // a1 sends 2 before b has seen 1, and a2 sends 3, so b gets the values from the innermost call
  // outwards: 3, 2, 1.
  EXPECT_EQ(calls, (Calls{"a1", "a2", "a3", "b3", "b2", "b1"}));

  // A disposal inside the nested delivery holds for the rest of the outer one.
  calls.clear();
  // Declared before d, whose handler captures it, but subscribed after d, so it is still waiting
  // its turn when d disposes it.
  Subscription c;
  Subscription d = s.Subscribe([&](const int& v) {
    calls.push_back("d" + std::to_string(v));
    if (v == 3) c.Dispose();
  });
  c = s.Subscribe([&](const int& v) { calls.push_back("c" + std::to_string(v)); });
  s.OnNext(2);
  EXPECT_EQ(calls, (Calls{"a2", "a3", "b3", "d3", "b2", "d2"}));
}

TEST(Subject, DestroyedWhileSubscribedOrDelivering) {
  Calls calls;
  Subscription kept;
  {
    Subject<int> s;
    kept = s.Subscribe([&](const int&) { calls.push_back("kept"); });
  }
  EXPECT_FALSE(kept.IsActive());
  kept.Dispose();  // after the subject: a no-op

  auto owned = std::make_unique<Subject<int>>();
  Subscription killer = owned->Subscribe([&](const int&) {
    calls.push_back("killer");
    // Destroys the subject from inside its own call; OnNext keeps the state alive through a local
    // pointer and stops on the closed flag.
    owned.reset();
  });
  Subscription after = owned->Subscribe([&](const int&) { calls.push_back("after"); });
  owned->OnNext(1);
  EXPECT_EQ(calls, (Calls{"killer"})) << "delivery stops with its subject";
  killer.Dispose();
  after.Dispose();
}

TEST(Subject, ThrowingSubscriberLeavesTheSubjectUsable) {
  Subject<int> s;
  Calls calls;
  Subscription gone;
  Subscription a = s.Subscribe([&](const int& v) {
    calls.push_back("a" + std::to_string(v));
    if (v == 1) {
      gone.Dispose();
      throw std::runtime_error("boom");
    }
  });
  gone = s.Subscribe([&](const int&) { calls.push_back("gone"); });
  // While the exception passes through OnNext, its Leave guard still brings the depth back to 0
  // and compacts the list; otherwise disposed entries would stay in it from then on.
  EXPECT_THROW(s.OnNext(1), std::runtime_error);
  s.OnNext(2);
  EXPECT_EQ(calls, (Calls{"a1", "a2"}));
  EXPECT_EQ(s.ObserverCount(), 1u);
}

TEST(Subject, SubscriptionEndsWithItsGameObject) {
  testing::World w;
  Subject<int> s;
  std::vector<int> got, other;
  GameObject* g = GameObject::Create("Listener");
  // Without AddTo the temporary handle would end the subscription at the end of this statement.
  s.Subscribe([&](const int& v) { got.push_back(v); }).AddTo(*g);
  // The factor 10 tells this subscriber's values from those of the one above.
  s.Subscribe([&](const int& v) { got.push_back(v * 10); }).AddTo(g);
  ASSERT_EQ(g->GetComponents<SubscriptionHolder>().size(), 1u) << "one holder per object";
  GameObject* bystander = GameObject::Create("Other");
  s.Subscribe([&](const int& v) { other.push_back(v); }).AddTo(*bystander);

  // A copy of the object does not subscribe again.
  GameObject* copy = Instantiate(*g);
  s.OnNext(1);
  EXPECT_EQ(got, (std::vector<int>{1, 10}));

  Destroy(g);
  Destroy(copy);
  s.OnNext(2);  // destroy is deferred to the end of the frame: still delivered
  w.Step(1);
  s.OnNext(3);
  // The object goes during Step, before 3 is sent, while the bystander's subscription gets all
  // three values.
  EXPECT_EQ(got, (std::vector<int>{1, 10, 2, 20}));
  EXPECT_EQ(other, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(s.ObserverCount(), 1u);
}

TEST(Subject, WorldTeardownEndsBoundSubscriptions) {
  Subject<std::string> s;  // outlives the world, like the game's static subjects
  int calls = 0;
  {
    testing::World w;
    // The handle belongs to an object of this world, so the world's end has to dispose it.
    s.Subscribe([&](const std::string&) { ++calls; }).AddTo(*GameObject::Create("Listener"));
    s.OnNext("x");
  }
  s.OnNext("y");
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(s.HasObservers());
}

}  // namespace
}  // namespace engine
