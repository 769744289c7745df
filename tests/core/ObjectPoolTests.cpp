/*
 * Tests object reuse through a per-type pool and the single shared instance beneath it. Alloc
 * passes ownership to the caller and Free takes it back by move; the last object freed is the
 * first one handed out again. Pools last beyond a test, so the two pool tests use separate types.
 */
#include "core/ObjectPool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Singleton.h"

namespace HarlGame::Core {
namespace {

// Records its pool callbacks. The list is not cleared on reuse, so it tells a recycled object from
// a new one.
struct Pooled : IPoolObject {
  void InitFromPool() override { events.push_back("init"); }
  void Destroy() override { events.push_back("destroy"); }
  std::vector<std::string> events;
};

struct OtherPooled : IPoolObject {
  void InitFromPool() override {}
  void Destroy() override {}
};

TEST(ObjectPool, HandsOutTheObjectFreedLast) {
  auto& pool = ObjectPool<Pooled>::instance();
  EXPECT_EQ(&pool, &Singleton<ObjectPool<Pooled>>::instance());

  auto first = pool.Alloc();
  auto second = pool.Alloc();
  EXPECT_NE(first, second);
  Pooled* const firstRaw = first.get();
  Pooled* const secondRaw = second.get();
  pool.Free(std::move(first));
  pool.Free(std::move(second));
  // Freeing null adds nothing to the pool; otherwise the next Alloc could return null.
  pool.Free(nullptr);

  auto again = pool.Alloc();
  EXPECT_EQ(again.get(), secondRaw);
  EXPECT_EQ(again->events, (std::vector<std::string>{"init", "destroy", "init"}));
  auto next = pool.Alloc();
  EXPECT_EQ(next.get(), firstRaw);
  // Both returned objects are out again, so this one is newly made and has seen a single init.
  auto fresh = pool.Alloc();
  EXPECT_EQ(fresh->events, (std::vector<std::string>{"init"}));
}

TEST(ObjectPool, EachTypeHasItsOwnPool) {
  auto& pool = ObjectPool<OtherPooled>::instance();
  EXPECT_NE(static_cast<void*>(&pool), static_cast<void*>(&ObjectPool<Pooled>::instance()));
  auto object = pool.Alloc();
  EXPECT_NE(object, nullptr);
}

class Hidden : public Singleton<Hidden> {
 public:
  int value = 0;

 private:
  // The base creates the object, so it needs access to the private constructor.
  friend class Singleton<Hidden>;
  Hidden() = default;
};

TEST(Singleton, CreatesOneInstanceOnFirstUseEvenWithAPrivateConstructor) {
  Hidden::instance().value = 5;
  EXPECT_EQ(Hidden::instance().value, 5);
  EXPECT_EQ(&Hidden::instance(), &Singleton<Hidden>::instance());
}

}  // namespace
}  // namespace HarlGame::Core
