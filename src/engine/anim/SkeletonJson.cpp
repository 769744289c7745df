/*
 * Reads the JSON form of a skeleton into SkeletonData, turning bone and slot names into indices as
 * it goes. Sections are read in dependency order: bones, then the slots that point at them, then
 * attachments and animations, which look up what was read before. A failed lookup or check throws,
 * and Parse turns the exception into an error text and a null result, so callers never see
 * half-filled data. Keys and events end up sorted by time, whatever their order in the document.
 */
#include <algorithm>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/anim/Skeleton.h"

namespace Engine::Skeletal {

namespace {

using Json = nlohmann::json;

// Derives from std::runtime_error so that Parse's one catch of std::exception takes these and the
// JSON library's own errors alike.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Searches only the bones read so far, which is what makes parent-first order a rule when Fill
// looks up a parent.
int BoneIndex(const SkeletonData& data, const std::string& name) {
  const int index = data.FindBone(name);
  if (index < 0) throw FormatError("no bone \"" + name + "\"");
  return index;
}

// `fallback` stands in for a value that a key leaves out: 0 for offsets, 1 for scale factors, so
// that such a key changes nothing there. `b` is null for timelines with one value. `duration` is
// raised to the latest key time and never lowered, so calls for several timelines accumulate into
// one maximum.
std::vector<BoneKey> Keys(const Json& list, const char* a, const char* b, float fallback, float& duration) {
  std::vector<BoneKey> keys;
  for (const Json& k : list) {
    BoneKey key;
    key.time = k.value("time", 0.0f);
    key.a = k.value(a, fallback);
    if (b != nullptr) key.b = k.value(b, fallback);
    key.stepped = k.value("curve", std::string()) == "stepped";
    keys.push_back(key);
    duration = std::max(duration, key.time);
  }
  // Stable, so keys with equal times keep their document order.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const BoneKey& x, const BoneKey& y) { return x.time < y.time; });
  return keys;
}

void Fill(SkeletonData& data, const Json& doc) {
  if (!doc.is_object()) throw FormatError("the document is not a JSON object");
  if (doc.value("format", std::string()) != "harl-skeleton")
    throw FormatError("'format' must be \"harl-skeleton\"");
  // A missing version reads as 0 and is refused too.
  if (doc.value("version", 0) != 1) throw FormatError("'version' must be 1");
  for (const Json& b : doc.at("bones")) {
    BoneData bone;
    bone.name = b.at("name").get<std::string>();
    if (b.contains("parent")) {
      bone.parent = BoneIndex(data, b.at("parent").get<std::string>());  // parents come first
    } else if (!data.bones.empty()) {
      throw FormatError("bone \"" + bone.name + "\" has no parent: only the first bone is the root");
    }
    bone.x = b.value("x", 0.0f);
    bone.y = b.value("y", 0.0f);
    bone.rotation = b.value("rotation", 0.0f);
    bone.scaleX = b.value("scaleX", 1.0f);
    bone.scaleY = b.value("scaleY", 1.0f);
    bone.length = b.value("length", 0.0f);
    data.bones.push_back(std::move(bone));
  }
  if (data.bones.empty()) throw FormatError("a skeleton needs a bone");
  for (const Json& s : doc.value("slots", Json::array())) {
    SlotData slot;
    slot.name = s.at("name").get<std::string>();
    slot.bone = BoneIndex(data, s.at("bone").get<std::string>());
    slot.attachment = s.value("attachment", std::string());
    if (s.contains("color")) {
      const auto c = s.at("color").get<std::vector<float>>();
      if (c.size() != 4) throw FormatError("a slot colour is [r, g, b, a]");
      slot.color = Color{c[0], c[1], c[2], c[3]};
    }
    data.slots.push_back(std::move(slot));
  }
  // value() gives a copy: each is kept in a local so that the loop does not walk a destroyed temporary.
  const Json attachments = doc.value("attachments", Json::object());
  for (const auto& [slotName, list] : attachments.items()) {
    if (data.FindSlot(slotName) < 0)
      throw FormatError("attachments for the unknown slot \"" + slotName + "\"");
    for (const auto& [name, a] : list.items()) {
      RegionAttachment attachment;
      attachment.name = name;
      // Without a region of its own, the attachment uses the atlas rectangle that shares its name.
      attachment.region = a.value("region", name);
      attachment.x = a.value("x", 0.0f);
      attachment.y = a.value("y", 0.0f);
      attachment.rotation = a.value("rotation", 0.0f);
      attachment.scaleX = a.value("scaleX", 1.0f);
      attachment.scaleY = a.value("scaleY", 1.0f);
      attachment.width = a.value("width", 0.0f);
      attachment.height = a.value("height", 0.0f);
      data.attachments[slotName][name] = std::move(attachment);
    }
  }
  const Json regions = doc.value("regions", Json::object());
  for (const auto& [name, r] : regions.items()) {
    const auto v = r.get<std::vector<float>>();
    if (v.size() != 4) throw FormatError("region \"" + name + "\" is [x, y, width, height]");
    data.regions[name] = Rect{v[0], v[1], v[2], v[3]};
  }
  const Json animations = doc.value("animations", Json::object());
  // The JSON library keeps object members sorted by key, so animations are stored in name order,
  // not document order.
  for (const auto& [name, a] : animations.items()) {
    SkeletalAnimation animation;
    animation.name = name;
    const Json boneTimelines = a.value("bones", Json::object());
    for (const auto& [boneName, timelines] : boneTimelines.items()) {
      SkeletalAnimation::BoneTimelines bone;
      bone.bone = BoneIndex(data, boneName);
      bone.rotate =
          Keys(timelines.value("rotate", Json::array()), "angle", nullptr, 0.0f, animation.duration);
      bone.translate = Keys(timelines.value("translate", Json::array()), "x", "y", 0.0f, animation.duration);
      bone.scale = Keys(timelines.value("scale", Json::array()), "x", "y", 1.0f, animation.duration);
      animation.bones.push_back(std::move(bone));
    }
    const Json slotTimelines = a.value("slots", Json::object());
    for (const auto& [slotName, timelines] : slotTimelines.items()) {
      SkeletalAnimation::SlotTimeline slot;
      slot.slot = data.FindSlot(slotName);
      if (slot.slot < 0)
        throw FormatError(std::string("animation \"")
                              .append(name)
                              .append("\" keys the unknown slot \"")
                              .append(slotName)
                              .append("\""));
      for (const Json& k : timelines.value("attachment", Json::array())) {
        // A key without a name gets the empty one, which hides the slot from that time.
        slot.keys.push_back({k.value("time", 0.0f), k.value("name", std::string())});
        animation.duration = std::max(animation.duration, slot.keys.back().time);
      }
      std::stable_sort(slot.keys.begin(), slot.keys.end(),
                       [](const AttachmentKey& x, const AttachmentKey& y) { return x.time < y.time; });
      animation.slots.push_back(std::move(slot));
    }
    for (const Json& e : a.value("events", Json::array())) {
      animation.events.push_back({e.value("time", 0.0f), e.at("name").get<std::string>(), e.value("int", 0),
                                  e.value("float", 0.0f), e.value("string", std::string())});
      animation.duration = std::max(animation.duration, animation.events.back().time);
    }
    std::stable_sort(animation.events.begin(), animation.events.end(),
                     [](const SkeletonEvent& x, const SkeletonEvent& y) { return x.time < y.time; });
    // An explicit duration replaces the computed one, whether longer or shorter: with a last key
    // at 0.5 and a last event at 1.2 the computed value is 1.2, and a "duration" of 2 makes it 2.
    animation.duration = a.value("duration", animation.duration);
    data.animations.push_back(std::move(animation));
  }
}

}  // namespace

// Builds into a fresh object that is returned only when Fill finishes; on an exception it is
// dropped with its partial contents. `error` is cleared on success, so an old message does not
// linger.
std::shared_ptr<SkeletonData> SkeletonData::Parse(std::string_view json, std::string& error) {
  auto data = std::make_shared<SkeletonData>();
  try {
    Fill(*data, Json::parse(json));
  } catch (const std::exception& e) {
    error = std::string("harl-skeleton: ") + e.what();
    return nullptr;
  }
  error.clear();
  return data;
}

}  // namespace Engine::Skeletal
