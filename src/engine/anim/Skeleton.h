#pragma once
// A small 2D skeletal runtime. SkeletonData is what the JSON form (docs/formats.md) describes: bones in
// parent-first order with their setup pose, slots that show one attachment each, region attachments (an
// image rectangle of the atlas, placed on a bone), and animations of keyframed bone transforms, attachment
// switches and events. A Skeleton is one posed instance of it; AnimationStateRunner plays animations on
// tracks with mixing. Angles are degrees, counter-clockwise; y is up. Main thread only.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/Rect.h"

namespace Engine::Skeletal {

struct BoneData {
  std::string name;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, length = 0;
};

struct RegionAttachment {
  std::string name;
  std::string region;  // the atlas rectangle's name
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
};

struct SlotData {
  std::string name;
  int bone = 0;
  std::string attachment;  // shown in the setup pose; empty for none
  Color color = Color::White();
};

// Keys of one timeline. Between keys values are interpolated linearly, or held with `stepped`.
struct BoneKey {
  float time = 0;
  float a = 0, b = 0;  // angle; or x, y
  bool stepped = false;
};
struct AttachmentKey {
  float time = 0;
  std::string name;  // empty hides the slot
};
struct SkeletonEvent {
  float time = 0;
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct SkeletalAnimation {
  std::string name;
  float duration = 0;
  struct BoneTimelines {
    int bone = 0;
    std::vector<BoneKey> rotate, translate, scale;  // offsets from the setup pose (scale: factors)
  };
  std::vector<BoneTimelines> bones;
  struct SlotTimeline {
    int slot = 0;
    std::vector<AttachmentKey> keys;
  };
  std::vector<SlotTimeline> slots;
  std::vector<SkeletonEvent> events;  // in time order
};

class SkeletonData {
 public:
  // Parses the JSON form; null with `error` set when it is malformed.
  static std::shared_ptr<SkeletonData> Parse(std::string_view json, std::string& error);

  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::map<std::string, std::map<std::string, RegionAttachment>> attachments;  // slot -> name -> attachment
  std::map<std::string, Rect> regions;  // atlas rectangles in pixels, origin at the bottom left
  std::vector<SkeletalAnimation> animations;

  int FindBone(std::string_view name) const;
  int FindSlot(std::string_view name) const;
  const SkeletalAnimation* FindAnimation(std::string_view name) const;
};

struct Bone {
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // World transform: (wx, wy) = (a·x + b·y + worldX, c·x + d·y + worldY).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  float WorldRotation() const;
  glm::vec2 LocalToWorld(glm::vec2 local) const {
    return {a * local.x + b * local.y + worldX, c * local.x + d * local.y + worldY};
  }
};

struct Slot {
  std::string attachment;
  Color color = Color::White();
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& Data() const { return *m_data; }
  std::vector<Bone>& Bones() { return m_bones; }
  const std::vector<Bone>& Bones() const { return m_bones; }
  std::vector<Slot>& Slots() { return m_slots; }
  const std::vector<Slot>& Slots() const { return m_slots; }
  Bone* FindBone(std::string_view name);

  void SetToSetupPose();
  // Parents first: each bone's world transform from its parent's and its local values.
  void UpdateWorldTransform();
  // The attachment a slot shows now, or null.
  const RegionAttachment* AttachmentOf(int slot) const;
  // The four corners (lower left, upper left, upper right, lower right) of a region attachment on its bone.
  std::array<glm::vec2, 4> Corners(int slot, const RegionAttachment& attachment) const;

  // Poses the skeleton by an animation at `time`, mixed over the current pose by `alpha` (1 replaces it).
  void Apply(const SkeletalAnimation& animation, float time, float alpha, bool attachments);

 private:
  std::shared_ptr<const SkeletonData> m_data;
  std::vector<Bone> m_bones;
  std::vector<Slot> m_slots;
};

// Tracks of animations on one skeleton. A track plays its entry, then the entries queued after it; a new
// entry mixes in over the mix duration of the pair (or the default), from the pose of the entry it
// replaces. Higher tracks are applied over lower ones. Listeners hear starts, events, completions (each
// loop) and ends.
class AnimationStateRunner {
 public:
  struct TrackEntry {
    const SkeletalAnimation* animation = nullptr;
    bool loop = false;
    float time = 0;
    float delay = 0;  // for queued entries: seconds after the previous entry starts its last loop's end
    float mixDuration = 0;
    float mixTime = 0;
    float timeScale = 1;
    std::shared_ptr<TrackEntry> previous;  // mixing from
    bool started = false;
  };
  struct Listener {
    std::function<void(int track, const std::string&animation)> start, complete, end;
    std::function<void(int track, const SkeletonEvent& event)> event;
  };

  explicit AnimationStateRunner(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {}

  // Null (and nothing changes) when the animation is unknown.
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
  std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view name, bool loop, float delay = 0);
  void ClearTrack(int track);
  void ClearTracks();
  std::shared_ptr<TrackEntry> Current(int track) const;
  void SetMix(std::string_view from, std::string_view to, float seconds);
  float defaultMix = 0;
  float timeScale = 1;
  Listener listener;

  void Update(float deltaTime);
  void Apply(Skeleton& skeleton);

 private:
  struct Track {
    std::shared_ptr<TrackEntry> current;
    std::vector<std::shared_ptr<TrackEntry>> queue;
    float lastTime = -1;
  };
  float MixOf(const SkeletalAnimation* from, const SkeletalAnimation* to) const;
  void Begin(int index, std::shared_ptr<TrackEntry> entry);

  std::shared_ptr<const SkeletonData> m_data;
  std::vector<Track> m_tracks;
  std::map<std::pair<std::string, std::string>, float> m_mixes;
};

}  // namespace Engine::Skeletal
