/*
 * Keeps the current quality level in one shared state object: its index, a working copy of its
 * settings and the change event. Selecting a level copies a row of the fixed table into that state
 * and then notifies listeners. Readers get a reference to the working copy, whose anti-aliasing
 * can differ from the table's.
 */
#include "engine/quality/QualitySettings.h"

#include "engine/Errors.h"

namespace Engine {

namespace {

constexpr int kDefaultLevel = 3;

struct QualityState {
  int index = kDefaultLevel;
  QualityLevel current = QualitySettings::Levels()[kDefaultLevel];
  Event<int> changed;
};

QualityState& State() {
  static QualityState state;
  return state;
}

}  // namespace

const std::vector<QualityLevel>& QualitySettings::Levels() {
  static const std::vector<QualityLevel> levels = {
      {"Very Low", 0, false, 0, 0, 1, 0, 0.3f},  {"Low", 0, false, 0, 0, 0, 0, 0.4f},
      {"Medium", 1, true, 20, 0, 0, 1, 0.7f},    {"High", 2, true, 40, 2, 0, 1, 1.0f},
      {"Very High", 3, true, 70, 4, 0, 1, 1.5f}, {"Ultra", 4, true, 150, 8, 0, 1, 2.0f},
  };
  return levels;
}

std::vector<std::string> QualitySettings::names() {
  std::vector<std::string> names;
  for (const QualityLevel& level : Levels()) names.push_back(level.name);
  return names;
}

int QualitySettings::GetQualityLevel() {
  return State().index;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
  if (index < 0 || index >= static_cast<int>(Levels().size())) {
    throw OutOfRangeError("quality level " + std::to_string(index) + " does not exist (0 to " +
                          std::to_string(Levels().size() - 1) + ")");
  }
  QualityState& state = State();
  // Saved before the copy below overwrites it: going from High to Ultra without expensive changes
  // gives Ultra's settings with 2 samples, not 8.
  const int antiAliasing = state.current.antiAliasing;
  state.index = index;
  state.current = Levels()[static_cast<std::size_t>(index)];
  if (!applyExpensiveChanges) state.current.antiAliasing = antiAliasing;
  // Comes last, so a listener that reads Current() sees the new settings. Reselecting the same
  // index notifies too.
  state.changed.Invoke(index);
}

const QualityLevel& QualitySettings::Current() {
  return State().current;
}

Event<int>& QualitySettings::OnQualityChanged() {
  return State().changed;
}

void QualitySettings::Reset() {
  // Listeners are dropped without being told of the reset.
  State().index = kDefaultLevel;
  State().current = Levels()[kDefaultLevel];
  State().changed.RemoveAllListeners();
}

}  // namespace Engine
