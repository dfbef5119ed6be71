#include "engine/core/cast.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace engine {
namespace {

struct Base {
  virtual ~Base() = default;
  int base = 0;
};
struct Listener {
  virtual ~Listener() = default;
  int listener = 0;
};
struct Plain : Base {};
struct Derived : Base {
  double pad = 0;
};
// A second base makes the Listener inside an object sit at an offset from its Base.
struct Both : Derived, Listener {};
struct Leaf final : Both {};
template <int N>
struct Many : Base {};  // enough types to share the kept answers' slots

// The kept answer for a pair gives what dynamic_cast gives, for every pair of object and
// target type, in any order, again and again, const or not.
TEST(FastCast, AgreesWithDynamicCastForEveryObjectAndTarget) {
  std::vector<std::unique_ptr<Base>> objects;
  objects.push_back(std::make_unique<Plain>());
  objects.push_back(std::make_unique<Derived>());
  objects.push_back(std::make_unique<Both>());
  objects.push_back(std::make_unique<Leaf>());
  [&]<int... I>(std::integer_sequence<int, I...>) { (objects.push_back(std::make_unique<Many<I>>()), ...); }
  (std::make_integer_sequence<int, 40>{});
  for (int round = 0; round < 3; ++round) {
    for (auto& o : objects) {
      Base* p = o.get();
      const Base* cp = p;
      EXPECT_EQ(FastCast<Plain>(p), dynamic_cast<Plain*>(p));
      EXPECT_EQ(FastCast<Derived>(p), dynamic_cast<Derived*>(p));
      EXPECT_EQ(FastCast<Both>(p), dynamic_cast<Both*>(p));
      EXPECT_EQ(FastCast<Leaf>(p), dynamic_cast<Leaf*>(p));
      EXPECT_EQ(FastCast<Listener>(p), dynamic_cast<Listener*>(p));
      EXPECT_EQ(FastCast<const Listener>(cp), dynamic_cast<const Listener*>(cp));
      EXPECT_EQ(FastCast<Many<7>>(p), dynamic_cast<Many<7>*>(p));
      EXPECT_EQ(FastCast<Many<39>>(p), dynamic_cast<Many<39>*>(p));
      EXPECT_EQ(FastCast<Base>(p), p);
    }
  }
  Both both;
  Base* asBase = &both;
  Listener* l = FastCast<Listener>(asBase);
  ASSERT_NE(l, nullptr);
  EXPECT_NE(static_cast<void*>(l), static_cast<void*>(asBase)) << "the case that needs the offset";
  l->listener = 5;
  EXPECT_EQ(both.listener, 5);
  EXPECT_EQ(FastCast<Derived>(static_cast<Base*>(nullptr)), nullptr);
}

}  // namespace
}  // namespace engine
