/*
 * Tests when two delegates count as the same listener, and how an event uses that equality to
 * remove one. A removal takes effect from the next Invoke, because the running one works on a
 * snapshot.
 */
#include <gtest/gtest.h>

#include "engine/Delegate.h"
#include "engine/Event.h"

namespace {

int g_total = 0;
void AddOne(int) {
  g_total += 1;
}
void AddTwo(int) {
  g_total += 2;
}

struct Counter {
  int value = 0;
  void Add(int n) { value += n; }
  void Sub(int n) { value -= n; }
};

// Bound delegates are equal when both object and method match; a different object or a different
// method is enough to make them unequal.
TEST(DelegateTest, SameListenerMeansSameTargetAndMethod) {
  using D = Engine::Delegate<void(int)>;
  Counter a, b;
  EXPECT_EQ(D(&AddOne), D(&AddOne));
  EXPECT_FALSE(D(&AddOne) == D(&AddTwo));
  EXPECT_EQ(D::Bind(&a, &Counter::Add), D::Bind(&a, &Counter::Add));
  EXPECT_FALSE(D::Bind(&a, &Counter::Add) == D::Bind(&b, &Counter::Add));
  EXPECT_FALSE(D::Bind(&a, &Counter::Add) == D::Bind(&a, &Counter::Sub));
  // A unique delegate equals itself, but not another one made from the same kind of lambda.
  auto unique = D::Unique([](int) {});
  EXPECT_EQ(unique, unique);
  EXPECT_FALSE(unique == D::Unique([](int) {}));
  // With an explicit identity the callable is ignored: two separate lambdas compare equal because
  // they share the same key.
  Engine::DelegateIdentity script{&a, {7, 0, 0}, nullptr};
  EXPECT_EQ(D::WithIdentity([](int) {}, script), D::WithIdentity([](int) {}, script));
}

TEST(DelegateTest, EventRemovalDuringInvokeAffectsOnlyLaterInvocations) {
  Engine::Event<int> event;
  Counter counter;
  auto add = Engine::Delegate<void(int)>::Bind(&counter, &Counter::Add);
  Engine::Delegate<void(int)> remover =
      Engine::Delegate<void(int)>::Unique([&](int) { event.RemoveListener(add); });
  // The remover is added first, so it runs before the listener that it removes.
  event.AddListener(remover);
  event.AddListener(add);
  event.Invoke(5);
  EXPECT_EQ(counter.value, 5);  // the snapshot still held it
  event.Invoke(5);
  EXPECT_EQ(counter.value, 5);
  EXPECT_EQ(event.Count(), 1u);
}

}  // namespace
