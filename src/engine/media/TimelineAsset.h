#pragma once
// A timeline asset: what a PlayableDirector plays. The engine's cut-scenes are driven by the scripts and the
// objects they animate, so the asset carries its name and its duration, the span the director plays through.
// It is made at run time, or from its JSON form (docs/formats.md), which travels in bundles as a text asset.
// Main thread only.
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"

namespace Engine {

class TimelineAsset final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::TimelineAsset;
  const char* TypeName() const override { return "TimelineAsset"; }
  AssetType Type() const override { return kAssetType; }

  double duration() const { return m_duration; }

  // Throws ArgumentError for a negative or non-finite duration.
  static TimelineAsset* Create(std::string name, double duration);

 private:
  friend class Object;
  TimelineAsset(std::string name, double duration) : Asset(std::move(name)), m_duration(duration) {}

  double m_duration;
};

struct ParsedTimeline {
  TimelineAsset* value = nullptr;  // null on failure
  std::string error;
};

// {"format": "harl-timeline", "version": 1, "name": "Intro", "duration": 12.5}. Never throws: a malformed
// document gives an error text naming what is wrong.
ParsedTimeline ParseTimelineAsset(std::string_view json);

}  // namespace Engine
