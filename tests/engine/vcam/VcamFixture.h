#pragma once
// An output camera with a brain, and helpers to make virtual cameras around a target.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/vcam/CameraBrain.h"
#include "engine/vcam/VirtualCamera.h"
#include "support/EngineFixture.h"

namespace VcamTest {

class VcamTest : public TestSupport::EngineTest {
 protected:
  VcamTest() {
    Engine::GameObject* cameraObject = Engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    camera = cameraObject->AddComponent<Engine::Camera>();
    brain = cameraObject->AddComponent<Engine::CameraBrain>();
    target = Engine::GameObject::Create("Target")->GetTransform();
  }

  // A single virtual camera with a framing body following `target`, turned by (pitch, yaw).
  Engine::VirtualCamera* Framed(const char* name, float pitch, float yaw, float distance) {
    auto* vcam = Engine::GameObject::Create(name)->AddComponent<Engine::VirtualCamera>();
    vcam->GetTransform()->SetEulerAngles({pitch, yaw, 0.0f});
    vcam->SetFollow(target);
    vcam->SetLookAt(target);
    auto* body = vcam->SetBody<Engine::FramingBody>();
    body->cameraDistance = distance;
    return vcam;
  }

  Engine::Transform* CameraTransform() const { return camera->GetTransform(); }

  Engine::Camera* camera = nullptr;
  Engine::CameraBrain* brain = nullptr;
  Engine::Transform* target = nullptr;
};

inline void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace VcamTest
