#pragma once
// Cameras: a view of the scene drawn into the screen or a render texture.
//
// Axes are the engine's: left-handed, y up, a camera looks along its transform's +z. Screen points are in
// pixels of the camera's target with (0, 0) at the bottom-left corner and z the distance in front of the
// camera; viewport points are the same normalised to the camera's rectangle (0..1). Every frame that is
// drawn, the enabled cameras render in increasing depth; each clears its rectangle by its clear flags and
// draws the renderers whose layer is in its culling mask. Main thread only.
#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Texture2D.h"
#include "engine/physics/PhysicsTypes.h"

namespace Engine {

class RenderTexture;

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera final : public Behaviour {
 public:
  const char* TypeName() const override { return "Camera"; }
  ~Camera() override;

  // The enabled camera tagged "MainCamera", else the first enabled camera, or null.
  static Camera* main();
  // Enabled cameras of active objects, in render order (depth, then creation).
  static int allCamerasCount();
  static std::vector<Camera*> allCameras();
  // The same into a vector the caller keeps (no allocation once it has grown).
  static void GetAllCameras(std::vector<Camera*>& cameras);
  // Cameras that have a target texture, enabled or not (the render step skips its camera walk at zero).
  static int targetTextureCameraCount();

  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in world units
  CameraClearFlags clearFlags = CameraClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
  int cullingMask = -1;  // every layer
  float depth = 0.0f;
  Rect rect{0.0f, 0.0f, 1.0f, 1.0f};  // normalised viewport rectangle

  RenderTexture* targetTexture() const;
  void SetTargetTexture(RenderTexture* texture);

  // The viewport in pixels of the target.
  RectInt pixelRect() const;
  int pixelWidth() const { return pixelRect().width; }
  int pixelHeight() const { return pixelRect().height; }
  float aspect() const;

  // View: world to a right-handed GL eye space (looking down -z); projection: GL clip space.
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 projectionMatrix() const;

  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  glm::vec3 ScreenToViewportPoint(const glm::vec3& screen) const;
  glm::vec3 ViewportToScreenPoint(const glm::vec3& viewport) const;
  // From the near plane through the screen point.
  Ray ScreenPointToRay(const glm::vec3& screen) const;
  Ray ViewportPointToRay(const glm::vec3& viewport) const;

  // Renders the camera into its target now (throws InvalidOperationError when rendering is off).
  void Render();

 private:
  friend class Object;
  Camera();
  glm::ivec2 TargetSize() const;

  AssetPtr<RenderTexture> m_target;
  std::uint64_t m_order;
};

}  // namespace Engine
