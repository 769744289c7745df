/*
 * Poses a hierarchy of 2D bones and plays named animations over it on numbered tracks.
 * AnimationStateRunner::Update moves the track times, starts queued entries and calls the
 * listener; its Apply then resets the skeleton to the setup pose, lays the tracks over it in index
 * order and recomputes the world matrices. Keyed values are relative to the setup pose: rotation
 * and translation add to it, scale multiplies it. Changes to local bone values show in the world
 * matrices, and so in Corners, only after UpdateWorldTransform. Track entries point into the
 * skeleton data, so its animations must stay in place while entries use them.
 */
#include "engine/anim/Skeleton.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace Engine::Skeletal {

namespace {

constexpr float kDegrees = 180.0f / std::numbers::pi_v<float>;

// The keyed pair at `time`: held before the first key and after the last, stepped or linear between.
std::pair<float, float> Sample(const std::vector<BoneKey>& keys, float time) {
  // The keys must not be empty, which the callers check. These two returns also guarantee that the
  // search below finds a key with a neighbour on either side.
  if (time <= keys.front().time) return {keys.front().a, keys.front().b};
  if (time >= keys.back().time) return {keys.back().a, keys.back().b};
  const auto next =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const BoneKey& k) { return t < k.time; });
  const BoneKey& from = *(next - 1);
  if (from.stepped) return {from.a, from.b};
  // The next key is strictly later than `time` and this one is not, so the divisor is above 0 even
  // where keys share a time. Between 10 at 1 s and 20 at 3 s, time 1.5 gives a share of 0.25 and
  // the value 12.5.
  const float share = (time - from.time) / (next->time - from.time);
  return {from.a + (next->a - from.a) * share, from.b + (next->b - from.b) * share};
}

// The way from one angle to another, never more than half a turn.
float AngleDelta(float from, float to) {
  // From 350 to 10 the difference is -340, which becomes +20.
  float delta = std::fmod(to - from, 360.0f);
  if (delta > 180.0f) delta -= 360.0f;
  if (delta < -180.0f) delta += 360.0f;
  return delta;
}

float LocalTime(const AnimationStateRunner::TrackEntry& entry) {
  const float duration = entry.animation->duration;
  // Without this, fmod by 0 would put NaN into the pose of a looping entry.
  if (duration <= 0.0f) return 0.0f;
  // At 2.5 s in a 1 s animation a looping entry reads 0.5, while any other holds the end at 1.
  return entry.loop ? std::fmod(entry.time, duration) : std::min(entry.time, duration);
}

}  // namespace

int SkeletonData::FindBone(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const SkeletalAnimation* SkeletonData::FindAnimation(std::string_view name) const {
  for (const auto& animation : animations) {
    if (animation.name == name) return &animation;
  }
  return nullptr;
}

float Bone::WorldRotation() const {
  // The pair (a, c) is where the bone's x axis lands in the world, so this is the direction of
  // that axis; the y axis plays no part.
  return std::atan2(c, a) * kDegrees;
}

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : m_data(std::move(data)) {
  // Bones and slots match the data by index, so both vectors must keep the data's sizes.
  m_bones.resize(m_data->bones.size());
  m_slots.resize(m_data->slots.size());
  SetToSetupPose();
  UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
  const int index = m_data->FindBone(name);
  return index >= 0 ? &m_bones[static_cast<std::size_t>(index)] : nullptr;
}

void Skeleton::SetToSetupPose() {
  for (std::size_t i = 0; i < m_bones.size(); ++i) {
    const BoneData& setup = m_data->bones[i];
    Bone& bone = m_bones[i];
    bone.x = setup.x;
    bone.y = setup.y;
    bone.rotation = setup.rotation;
    bone.scaleX = setup.scaleX;
    bone.scaleY = setup.scaleY;
  }
  for (std::size_t i = 0; i < m_slots.size(); ++i) {
    m_slots[i].attachment = m_data->slots[i].attachment;
    m_slots[i].color = m_data->slots[i].color;
  }
}

// Runs once from front to back, so a parent has to stand before its children in the data; a child
// placed earlier would use its parent's matrix from the previous update.
void Skeleton::UpdateWorldTransform() {
  for (std::size_t i = 0; i < m_bones.size(); ++i) {
    Bone& bone = m_bones[i];
    const float radians = bone.rotation / kDegrees;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    // Rotation times scale, with (la, lc) as the x axis and (lb, ld) as the y axis. A rotation of
    // 90 with scaleX 2 gives about (0, 2) for the x axis.
    const float la = cosine * bone.scaleX, lb = -sine * bone.scaleY, lc = sine * bone.scaleX,
                ld = cosine * bone.scaleY;
    const int parent = m_data->bones[i].parent;
    if (parent < 0) {
      bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
      bone.worldX = bone.x, bone.worldY = bone.y;
      continue;
    }
    const Bone& p = m_bones[static_cast<std::size_t>(parent)];
    bone.a = p.a * la + p.b * lc;
    bone.b = p.a * lb + p.b * ld;
    bone.c = p.c * la + p.d * lc;
    bone.d = p.c * lb + p.d * ld;
    bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
    bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
  }
}

const RegionAttachment* Skeleton::AttachmentOf(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(m_slots.size())) return nullptr;
  const std::string& name = m_slots[static_cast<std::size_t>(slot)].attachment;
  if (name.empty()) return nullptr;
  // Attachments are kept by slot name first and by their own name second, so the same attachment
  // name can mean another region in another slot. A name that is not found gives null, just like
  // an empty slot.
  const auto ofSlot = m_data->attachments.find(m_data->slots[static_cast<std::size_t>(slot)].name);
  if (ofSlot == m_data->attachments.end()) return nullptr;
  const auto found = ofSlot->second.find(name);
  return found != ofSlot->second.end() ? &found->second : nullptr;
}

// The slot must be in range, as it is not checked here. The attachment's own scale, rotation and
// offset are applied first, then the bone's world matrix.
std::array<glm::vec2, 4> Skeleton::Corners(int slot, const RegionAttachment& attachment) const {
  const Bone& bone = m_bones[static_cast<std::size_t>(m_data->slots[static_cast<std::size_t>(slot)].bone)];
  const float radians = attachment.rotation / kDegrees;
  const glm::vec2 axisX = glm::vec2(std::cos(radians), std::sin(radians)) * attachment.scaleX;
  const glm::vec2 axisY = glm::vec2(-std::sin(radians), std::cos(radians)) * attachment.scaleY;
  const glm::vec2 centre(attachment.x, attachment.y);
  const float hw = attachment.width / 2.0f, hh = attachment.height / 2.0f;
  const auto corner = [&](float sx, float sy) {
    return bone.LocalToWorld(centre + axisX * (sx * hw) + axisY * (sy * hh));
  };
  // Goes round the outline, so neighbours in the array share an edge. A plain 4 by 2 region at the
  // origin gives (-2, -1), (-2, 1), (2, 1) and (2, -1) before the bone is applied.
  return {corner(-1, -1), corner(-1, 1), corner(1, 1), corner(1, -1)};
}

// Moves the bones from their present values towards the animation's by `alpha`: 1 replaces them,
// less mixes with what earlier calls left. A channel without keys is not touched.
void Skeleton::Apply(const SkeletalAnimation& animation, float time, float alpha, bool attachments) {
  for (const auto& timelines : animation.bones) {
    Bone& bone = m_bones[static_cast<std::size_t>(timelines.bone)];
    const BoneData& setup = m_data->bones[static_cast<std::size_t>(timelines.bone)];
    if (!timelines.rotate.empty()) {
      const float target = setup.rotation + Sample(timelines.rotate, time).first;
      // Goes the short way round: from 350 towards 10 at alpha 0.5 gives 360, not 180. The stored
      // angle is not wrapped back.
      bone.rotation += AngleDelta(bone.rotation, target) * alpha;
    }
    if (!timelines.translate.empty()) {
      const auto [dx, dy] = Sample(timelines.translate, time);
      bone.x += (setup.x + dx - bone.x) * alpha;
      bone.y += (setup.y + dy - bone.y) * alpha;
    }
    if (!timelines.scale.empty()) {
      const auto [sx, sy] = Sample(timelines.scale, time);
      // A setup scale of 2 with a key of 1.5 aims at 3.
      bone.scaleX += (setup.scaleX * sx - bone.scaleX) * alpha;
      bone.scaleY += (setup.scaleY * sy - bone.scaleY) * alpha;
    }
  }
  // Attachment names cannot be blended, so the caller decides whether this animation may switch
  // them.
  if (!attachments) return;
  for (const auto& timeline : animation.slots) {
    // Before its first key a timeline leaves the slot's attachment alone; the check also makes
    // sure that `next - 1` exists.
    if (timeline.keys.empty() || time < timeline.keys.front().time) continue;
    const auto next = std::upper_bound(timeline.keys.begin(), timeline.keys.end(), time,
                                       [](float t, const AttachmentKey& k) { return t < k.time; });
    m_slots[static_cast<std::size_t>(timeline.slot)].attachment = (next - 1)->name;
  }
}

std::shared_ptr<AnimationStateRunner::TrackEntry> AnimationStateRunner::SetAnimation(int track,
                                                                                     std::string_view name,
                                                                                     bool loop) {
  const SkeletalAnimation* animation = m_data->FindAnimation(name);
  if (animation == nullptr || track < 0) return nullptr;
  if (static_cast<int>(m_tracks.size()) <= track) m_tracks.resize(static_cast<std::size_t>(track) + 1);
  auto entry = std::make_shared<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  // Entries still waiting are dropped, while the current one is handed to Begin, which may mix out
  // of it.
  m_tracks[static_cast<std::size_t>(track)].queue.clear();
  Begin(track, entry);
  return entry;
}

std::shared_ptr<AnimationStateRunner::TrackEntry> AnimationStateRunner::AddAnimation(int track,
                                                                                     std::string_view name,
                                                                                     bool loop, float delay) {
  const SkeletalAnimation* animation = m_data->FindAnimation(name);
  if (animation == nullptr || track < 0) return nullptr;
  if (static_cast<int>(m_tracks.size()) <= track) m_tracks.resize(static_cast<std::size_t>(track) + 1);
  // Taken after the resize, which may move the tracks in memory.
  Track& t = m_tracks[static_cast<std::size_t>(track)];
  auto entry = std::make_shared<TrackEntry>();
  entry->animation = animation;
  entry->loop = loop;
  entry->delay = delay;
  // On an idle track the entry starts at once and its delay is not used; otherwise it waits in the
  // queue for Update.
  if (!t.current) {
    Begin(track, entry);
  } else {
    t.queue.push_back(entry);
  }
  return entry;
}

// Makes the entry current. With a mix time the outgoing entry stays on as `previous`, for Apply to
// fade from, and Update reports its end when the mix is done; without one its end is reported
// here.
void AnimationStateRunner::Begin(int index, std::shared_ptr<TrackEntry> entry) {
  Track& track = m_tracks[static_cast<std::size_t>(index)];
  if (track.current) {
    entry->previous = track.current;
    entry->previous->previous = nullptr;  // only one step of mixing is kept
    entry->mixDuration = MixOf(track.current->animation, entry->animation);
    if (entry->mixDuration <= 0.0f) {
      if (listener.end) listener.end(index, track.current->animation->name);
      entry->previous = nullptr;
    }
  }
  track.current = std::move(entry);
  // A negative value marks an entry that has not advanced yet, which lets Update include events at
  // time 0.
  track.lastTime = -1.0f;
}

void AnimationStateRunner::ClearTrack(int track) {
  if (track < 0 || track >= static_cast<int>(m_tracks.size())) return;
  Track& t = m_tracks[static_cast<std::size_t>(track)];
  if (t.current && listener.end) listener.end(track, t.current->animation->name);
  // Drops the queue along with the current entry, so nothing starts on this track until it is
  // given a new animation.
  t = Track{};
}

void AnimationStateRunner::ClearTracks() {
  for (int i = 0; i < static_cast<int>(m_tracks.size()); ++i) ClearTrack(i);
  m_tracks.clear();
}

std::shared_ptr<AnimationStateRunner::TrackEntry> AnimationStateRunner::Current(int track) const {
  if (track < 0 || track >= static_cast<int>(m_tracks.size())) return nullptr;
  return m_tracks[static_cast<std::size_t>(track)].current;
}

void AnimationStateRunner::SetMix(std::string_view from, std::string_view to, float seconds) {
  m_mixes[{std::string(from), std::string(to)}] = seconds;
}

float AnimationStateRunner::MixOf(const SkeletalAnimation* from, const SkeletalAnimation* to) const {
  // The pair is ordered: a mix set from one animation to another does not hold for the way back,
  // which takes defaultMix unless set too.
  const auto found = m_mixes.find({from->name, to->name});
  return found != m_mixes.end() ? found->second : defaultMix;
}

void AnimationStateRunner::Update(float deltaTime) {
  for (int index = 0; index < static_cast<int>(m_tracks.size()); ++index) {
    Track& track = m_tracks[static_cast<std::size_t>(index)];
    if (!track.current) continue;
    // A queued entry starts once the current one has played `delay` seconds, or its whole duration plus
    // `delay` when that is 0 or less.
    if (!track.queue.empty()) {
      const auto& next = track.queue.front();
      // With a duration of 2, a delay of -0.5 starts the next entry at 1.5 and a delay of 0.5 at
      // 0.5. The time compared is not wrapped, so it also passes the duration when the current
      // entry loops.
      const float at = next->delay > 0.0f ? next->delay : track.current->animation->duration + next->delay;
      if (track.current->time >= at) {
        // Copied because `next` refers into the queue, and the erase would leave it pointing at a
        // removed element.
        auto entry = next;
        track.queue.erase(track.queue.begin());
        Begin(index, entry);
      }
    }
    // Read after the queue was handled, so an entry that has just begun advances in this same
    // update.
    TrackEntry& entry = *track.current;
    const float step = deltaTime * timeScale * entry.timeScale;
    if (!entry.started) {
      entry.started = true;
      if (listener.start) listener.start(index, entry.animation->name);
    }
    const float before = entry.time;
    entry.time += step;
    const float duration = entry.animation->duration;
    // Events and completions between the two times, loops unrolled.
    if (duration > 0.0f) {
      // The lower bound is exclusive, so an event exactly at the previous time does not fire
      // again. On the first update it lies just below 0 to let events at time 0 through.
      const float from = track.lastTime < 0.0f ? -1e-6f : before;
      const int firstLoop = static_cast<int>(std::floor(std::max(from, 0.0f) / duration));
      const int lastLoop = entry.loop ? static_cast<int>(std::floor(entry.time / duration)) : 0;
      // At most five loops are searched per update, which bounds the work when a long step meets a
      // short animation. With a duration of 1, a step from 0.9 to 2.1 visits loops 0 to 2, and an
      // event at 0.5 fires once, for 1.5.
      for (int loop = firstLoop; loop <= std::min(lastLoop, firstLoop + 4); ++loop) {
        for (const SkeletonEvent& event : entry.animation->events) {
          const float at = loop * duration + event.time;
          if (at > from && at <= entry.time && listener.event) listener.event(index, event);
        }
      }
      // A looping entry completes once per update even if the step passed several loops. Any other
      // completes only in the step that crosses the duration, though its time keeps growing
      // afterwards.
      const bool completed =
          entry.loop ? std::floor(entry.time / duration) > std::floor(std::max(before, 0.0f) / duration)
                     : before < duration && entry.time >= duration;
      if (completed && listener.complete) listener.complete(index, entry.animation->name);
    }
    track.lastTime = entry.time;
    if (entry.previous) {
      // The outgoing entry keeps playing during the mix, at the incoming entry's pace.
      entry.previous->time += step;
      entry.mixTime += step;
      if (entry.mixTime >= entry.mixDuration) {
        if (listener.end) listener.end(index, entry.previous->animation->name);
        entry.previous = nullptr;
      }
    }
  }
}

void AnimationStateRunner::Apply(Skeleton& skeleton) {
  // Skeleton::Apply moves on from the present values, so without this reset each frame would build
  // on the last one.
  skeleton.SetToSetupPose();
  for (const Track& track : m_tracks) {
    if (!track.current) continue;
    const TrackEntry& entry = *track.current;
    float alpha = 1.0f;
    if (entry.previous && entry.mixDuration > 0.0f) {
      // The outgoing animation goes in at full strength and the current one is then mixed over it:
      // 0.1 s into a 0.4 s mix alpha is 0.25, so a bone driven by both is still three quarters of
      // the way to the old pose.
      skeleton.Apply(*entry.previous->animation, LocalTime(*entry.previous), 1.0f, true);
      alpha = std::min(1.0f, entry.mixTime / entry.mixDuration);
    }
    // During a mix the attachments change over half way, at alpha 0.5; outside one alpha is 1, so
    // they apply.
    skeleton.Apply(*entry.animation, LocalTime(entry), alpha, alpha >= 0.5f);
  }
  skeleton.UpdateWorldTransform();
}

}  // namespace Engine::Skeletal
