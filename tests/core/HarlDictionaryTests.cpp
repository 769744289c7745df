/*
 * Checks a dictionary that can be read by key or by position, where positions follow the order in
 * which keys were first inserted. The tests cover order, errors and the route by which setting a
 * new key reaches the virtual Add.
 */
#include "core/HarlDictionary.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace HarlGame {
namespace {

using Keys = std::vector<std::string>;

TEST(HarlDictionary, KeepsInsertionOrderThroughReplaceAndRemove) {
  HarlDictionary<std::string, int> dict;
  dict.Add("c", 1);
  dict.Add("a", 2);
  dict.Set("b", 3);
  EXPECT_EQ(dict.Keys(), (Keys{"c", "a", "b"}));

  // Replacing a value keeps the key in its old position.
  dict.Set("a", 20);
  EXPECT_EQ(dict.Keys(), (Keys{"c", "a", "b"}));
  EXPECT_EQ(dict["a"], 20);

  dict.SetValue(0, 10);
  EXPECT_EQ(dict["c"], 10);
  EXPECT_EQ(dict.GetKey(2), "b");
  EXPECT_EQ(dict.GetValue(2), 3);

  // Removal closes the gap, so b moves from position 2 to 1.
  EXPECT_TRUE(dict.Remove("a"));
  EXPECT_FALSE(dict.Remove("a"));
  EXPECT_EQ(dict.Keys(), (Keys{"c", "b"}));
  EXPECT_EQ(dict.Count(), 2);
  EXPECT_FALSE(dict.ContainsKey("a"));

  int value = -1;
  EXPECT_TRUE(dict.TryGetValue("b", value));
  EXPECT_EQ(value, 3);
  // A failed lookup leaves the output variable untouched, here still 3 from the call before.
  EXPECT_FALSE(dict.TryGetValue("a", value));
  EXPECT_EQ(value, 3);

  dict.Clear();
  EXPECT_EQ(dict.Count(), 0);
  EXPECT_FALSE(dict.ContainsKey("c"));
}

TEST(HarlDictionary, DuplicatesMissingKeysAndBadIndicesRaise) {
  HarlDictionary<std::string, int> dict;
  dict.Add("k", 1);
  // The refused add changes neither the stored value nor the count.
  EXPECT_THROW(dict.Add("k", 2), Engine::ArgumentError);
  EXPECT_EQ(dict["k"], 1);
  EXPECT_EQ(dict.Count(), 1);
  EXPECT_THROW(dict["missing"], Engine::OutOfRangeError);
  // With one entry only index 0 is valid, so these are its nearest neighbours on both sides.
  for (int index : {-1, 1}) {
    EXPECT_THROW(dict.GetKey(index), Engine::OutOfRangeError) << index;
    EXPECT_THROW(dict.GetValue(index), Engine::OutOfRangeError) << index;
    EXPECT_THROW(dict.SetValue(index, 0), Engine::OutOfRangeError) << index;
  }
}

// Setting a new key goes through the overridable Add.
class CountingDictionary : public HarlDictionary<int, int> {
 public:
  void Add(const int& key, int item) override {
    ++adds;
    HarlDictionary::Add(key, item);
  }
  int adds = 0;
};

// The second Set finds the key and replaces the value without Add, so the count stays at 1.
TEST(HarlDictionary, SettingANewKeyCallsTheOverriddenAdd) {
  CountingDictionary dict;
  dict.Set(1, 1);
  dict.Set(1, 2);
  EXPECT_EQ(dict.adds, 1);
  EXPECT_EQ(dict[1], 2);
}

}  // namespace
}  // namespace HarlGame
