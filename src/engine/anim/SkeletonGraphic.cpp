/*
 * Turns a posed skeleton into UI quads whenever the element's mesh is rebuilt. Each step moves the
 * animation state on, poses the skeleton from it and marks the vertices dirty; mesh population
 * then only reads that pose. Skeleton and state are created and dropped together, so testing the
 * skeleton is enough to know that both exist.
 */
#include "engine/anim/SkeletonGraphic.h"

#include <utility>

#include "engine/Time.h"

namespace Engine::Skeletal {

void SkeletonGraphic::Initialize(std::shared_ptr<const SkeletonData> data, Texture2D* atlas) {
  m_atlas = Handle<Texture2D>(atlas);
  if (!data) {
    m_skeleton.reset();
    m_state.reset();
  } else {
    m_skeleton = std::make_unique<Skeleton>(data);
    m_state = std::make_unique<AnimationStateRunner>(std::move(data));
  }
  // Needed for null data too: the next rebuild then clears the old quads.
  SetVerticesDirty();
}

void SkeletonGraphic::Step(float deltaTime) {
  if (!m_skeleton || freeze) return;
  m_state->Update(deltaTime * timeScale);
  m_state->Apply(*m_skeleton);
  SetVerticesDirty();
}

void SkeletonGraphic::OnUpdate() {
  Step(Time::deltaTime());
}

void SkeletonGraphic::OnPopulateMesh(UI::UIMesh& mesh) {
  mesh.Clear();
  if (!m_skeleton) return;
  const Texture2D* atlas = m_atlas.Get();
  const float width = atlas != nullptr ? static_cast<float>(atlas->width()) : 1.0f;
  const float height = atlas != nullptr ? static_cast<float>(atlas->height()) : 1.0f;
  const SkeletonData& data = m_skeleton->Data();
  for (int slot = 0; slot < static_cast<int>(data.slots.size()); ++slot) {
    const RegionAttachment* attachment = m_skeleton->AttachmentOf(slot);
    if (attachment == nullptr) continue;
    // The whole texture is the fallback, kept without an atlas or when the region name is unknown.
    glm::vec2 uvMin(0.0f), uvMax(1.0f);
    if (const auto region = data.regions.find(attachment->region);
        atlas != nullptr && region != data.regions.end()) {
      // Pixels become fractions of the atlas: x 64 and width 32 in a 256-wide atlas give u from
      // 0.25 to 0.375.
      uvMin = {region->second.x / width, region->second.y / height};
      uvMax = {(region->second.x + region->second.width) / width,
               (region->second.y + region->second.height) / height};
    }
    const Color& tint = m_skeleton->Slots()[static_cast<std::size_t>(slot)].color;
    const Color& own = color();
    const std::uint32_t packed =
        UI::PackColor({tint.r * own.r, tint.g * own.g, tint.b * own.b, tint.a * own.a});
    const auto corners = m_skeleton->Corners(slot, *attachment);
    const auto vertex = [&](int i, float u, float v) {
      return UI::UIVertex{
          {corners[static_cast<std::size_t>(i)].x, corners[static_cast<std::size_t>(i)].y, 0.0f},
          packed,
          {u, v}};
    };
    mesh.AddQuad(vertex(0, uvMin.x, uvMin.y), vertex(1, uvMin.x, uvMax.y), vertex(2, uvMax.x, uvMax.y),
                 vertex(3, uvMax.x, uvMin.y));
  }
}

}  // namespace Engine::Skeletal
