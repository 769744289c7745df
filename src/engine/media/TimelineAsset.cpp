/*
 * Builds timeline assets, either directly or from a JSON document whose members are checked one
 * after another, so that the first failing check supplies the error text.
 */
#include "engine/media/TimelineAsset.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Errors.h"

namespace Engine {

TimelineAsset* TimelineAsset::Create(std::string name, double duration) {
  if (!std::isfinite(duration) || duration < 0.0)
    throw ArgumentError(fmt::format("a timeline of {} seconds cannot be played", duration));
  return Object::Create<TimelineAsset>(std::move(name), duration);
}

ParsedTimeline ParseTimelineAsset(std::string_view json) {
  // With exceptions turned off, a syntax error gives a discarded value, which is not an object and
  // so fails the next check.
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  auto fail = [](std::string why) { return ParsedTimeline{nullptr, "harl-timeline: " + std::move(why)}; };
  if (!doc.is_object()) return fail("the document is not a JSON object");
  const auto format = doc.find("format");
  if (format == doc.end() || *format != "harl-timeline") return fail("'format' must be \"harl-timeline\"");
  const auto version = doc.find("version");
  if (version == doc.end() || *version != 1) return fail("'version' must be 1");
  const auto duration = doc.find("duration");
  // The type test must come before the conversion, which would throw on a string. A missing name
  // is accepted and becomes "timeline".
  if (duration == doc.end() || !duration->is_number() || duration->get<double>() < 0.0)
    return fail("'duration' must be a number of seconds, 0 or more");
  const auto name = doc.find("name");
  if (name != doc.end() && !name->is_string()) return fail("'name' must be a string");
  return {TimelineAsset::Create(name != doc.end() ? name->get<std::string>() : "timeline",
                                duration->get<double>()),
          {}};
}

}  // namespace Engine
