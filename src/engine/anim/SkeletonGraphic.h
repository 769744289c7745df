#pragma once
// The skeletal runtime's UI graphic: a skeleton and its animation state on a UI element, drawn as one quad
// per slot that shows a region attachment, in slot order, with the atlas as texture. Skeleton units are
// the element's own units. Every frame it advances the animation state by the frame's delta (scaled by
// timeScale), poses the skeleton and asks for a new mesh. Main thread only.
#include <memory>

#include "engine/anim/Skeleton.h"
#include "engine/assets/Texture2D.h"
#include "engine/ui/Graphic.h"

namespace Engine::Skeletal {

class SkeletonGraphic final : public UI::Graphic {
 public:
  const char* TypeName() const override { return "SkeletonGraphic"; }

  // Starts over with this skeleton in its setup pose; the atlas may be null (white quads).
  void Initialize(std::shared_ptr<const SkeletonData> data, Texture2D* atlas);
  bool IsValid() const { return m_skeleton != nullptr; }
  Skeleton* GetSkeleton() const { return m_skeleton.get(); }
  AnimationStateRunner* AnimationState() const { return m_state.get(); }
  Texture2D* mainTexture() const override { return m_atlas.Get(); }

  float timeScale = 1.0f;
  bool freeze = false;

  // Advances and poses by `deltaTime` (the frame's update does it with the frame's delta).
  void Step(float deltaTime);
  void OnUpdate() override;

 protected:
  void OnPopulateMesh(UI::UIMesh& mesh) override;

 private:
  friend class Engine::Object;
  SkeletonGraphic() = default;

  std::unique_ptr<Skeleton> m_skeleton;
  std::unique_ptr<AnimationStateRunner> m_state;
  Handle<Texture2D> m_atlas;
};

}  // namespace Engine::Skeletal
