#include <glm/gtc/quaternion.hpp>

#include "RenderFixture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SpriteRenderer.h"

namespace {

using namespace Engine;
using RenderTest::MatchesGolden;

class RendererTest : public RenderTest::RenderFixture {
 protected:
  Camera* OrthoCamera(float size = 5.0f) {
    Camera* camera = MakeCamera();
    camera->orthographic = true;
    camera->orthographicSize = size;
    return camera;
  }
};

// Twenty sprites from two sheets, drawn in sorting order: the ten of each sheet follow each other, so the
// frame takes two draw calls, not twenty.
TEST_F(RendererTest, SpritesSharingMaterialAndTextureAreBatched) {
  Texture2D* sheetA = Quadrants(4);
  Texture2D* sheetB = Quadrants(4);
  Sprite* red = Sprite::Create(sheetA, Rect{0, 0, 2, 2}, {0.5f, 0.5f}, 2.0f);    // the red quadrant, 1x1 unit
  Sprite* white = Sprite::Create(sheetB, Rect{2, 2, 2, 2}, {0.5f, 0.5f}, 2.0f);  // the white quadrant
  for (int i = 0; i < 20; ++i) {
    auto* object = GameObject::Create("Sprite");
    object->GetTransform()->SetPosition(
        {-6.0f + static_cast<float>(i % 10) * 1.3f, i < 10 ? 1.0f : -1.5f, 0});
    auto* renderer = object->AddComponent<SpriteRenderer>();
    renderer->SetSprite(i < 10 ? red : white);
    renderer->sortingOrder = i < 10 ? 0 : 1;
    if (i % 3 == 0) renderer->color = Color{0.5f, 1, 1, 1};
  }
  OrthoCamera();
  GraphicsDevice::ResetDrawCalls();
  Texture2D* screen = Screen();
  EXPECT_EQ(GraphicsDevice::drawCalls(), 2);
  EXPECT_TRUE(MatchesGolden(*screen, "sprite_batch"));
}

TEST_F(RendererTest, SpritePivotAndFlipPlaceTheQuad) {
  Sprite* sprite = Sprite::Create(Quadrants(4), Rect{0, 0, 4, 4}, {0, 0}, 1.0f);  // 4x4 units from its corner
  auto* renderer = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
  renderer->SetSprite(sprite);
  renderer->flipX = true;
  Camera* camera = OrthoCamera();
  Texture2D* screen = Screen();
  auto at = [&](float x, float y) {
    const glm::vec3 p = camera->WorldToScreenPoint({x, y, 0});
    return screen->GetPixel(static_cast<int>(p.x), static_cast<int>(p.y));
  };
  EXPECT_EQ(at(0.5f, 0.5f), (Color32{0, 255, 0, 255}));  // flipped: the green quadrant at the bottom left
  EXPECT_EQ(at(3.5f, 0.5f), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(at(-0.5f, 0.5f), (Color32{0, 0, 0, 255}));  // nothing left of the pivot
}

// A burst of 40 particles from a fixed seed, one second into its life, shrinking and fading to blue.
TEST_F(RendererTest, ParticleBurstGolden) {
  auto* object = GameObject::Create("Particles");
  object->GetTransform()->SetPosition({0, -3, 0});
  object->GetTransform()->SetRotation(
      glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)));  // forward is up
  auto* particles = object->AddComponent<ParticleSystem>();
  particles->rateOverTime = 0;
  particles->bursts = {{0.0f, 40}};
  particles->startSpeed = 4.0f;
  particles->startLifetime = 2.0f;
  particles->startSize = 1.0f;
  particles->endSize = 0.2f;
  particles->startColor = Color{1, 1, 0, 1};
  particles->endColor = Color{0, 0, 1, 0};
  particles->gravityModifier = 0.2f;
  particles->coneAngle = 40.0f;
  OrthoCamera();
  Frame(0.0);  // starts playing: the burst
  EXPECT_TRUE(particles->isPlaying());
  EXPECT_EQ(particles->particleCount(), 40);
  for (int i = 0; i < 10; ++i) Frame(0.1);
  EXPECT_TRUE(MatchesGolden(*Screen(), "particle_burst"));
  for (int i = 0; i < 11; ++i) Frame(0.1);
  EXPECT_EQ(particles->particleCount(), 0);  // all lived their two seconds
  particles->Stop();
  EXPECT_TRUE(particles->isStopped());
}

TEST_F(RendererTest, ParticleEmissionRateLoopsAndLimits) {
  auto* particles = GameObject::Create("Particles")->AddComponent<ParticleSystem>();
  particles->rateOverTime = 10;
  particles->startLifetime = 100;
  particles->duration = 1.0f;
  particles->loop = false;
  particles->maxParticles = 1000;
  particles->Play();
  for (int i = 0; i < 20; ++i) particles->Simulate(0.1f);
  EXPECT_EQ(particles->particleCount(), 10);  // one second of emission, then the system stopped
  EXPECT_FALSE(particles->isPlaying());
  particles->Clear();
  particles->maxParticles = 5;
  particles->Emit(8);
  EXPECT_EQ(particles->particleCount(), 5);
}

// Two bones along y; the upper half of a strip follows the second bone when it turns 90 degrees.
TEST_F(RendererTest, SkinnedMeshFollowsItsBones) {
  Mesh* strip = Mesh::Create("Strip");
  strip->SetVertices({{-0.5f, 0, 0}, {0.5f, 0, 0}, {0.5f, 2, 0}, {-0.5f, 2, 0}});
  strip->SetTriangles({0, 1, 2, 0, 2, 3});
  BoneWeight lower, upper, blended;
  lower.weight = {1, 0, 0, 0};
  upper.boneIndex = {1, 0, 0, 0};
  upper.weight = {1, 0, 0, 0};
  strip->SetBoneWeights({lower, lower, upper, upper});
  auto* root = GameObject::Create("Root");
  auto* knee = GameObject::Create("Knee");
  knee->GetTransform()->SetParent(root->GetTransform(), false);
  knee->GetTransform()->localPosition = {0, 1, 0};
  strip->SetBindposes({glm::inverse(root->GetTransform()->LocalToWorldMatrix()),
                       glm::inverse(knee->GetTransform()->LocalToWorldMatrix())});
  auto* renderer = root->AddComponent<SkinnedMeshRenderer>();
  renderer->SetSharedMesh(strip);
  renderer->SetSharedMaterial(Unlit(Color{1, 1, 1, 1}));
  renderer->bones = {root->GetTransform(), knee->GetTransform()};

  renderer->Skin();
  EXPECT_NEAR(renderer->skinnedVertices()[2].y, 2.0f, 1e-5f);  // bind pose: as authored
  knee->GetTransform()->localRotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  renderer->Skin();
  const glm::vec3 top = renderer->skinnedVertices()[2];  // (0.5, 2) about the knee at (0, 1): to (-1, 1.5)
  EXPECT_NEAR(top.x, -1.0f, 1e-5f);
  EXPECT_NEAR(top.y, 1.5f, 1e-5f);
  EXPECT_NEAR(renderer->skinnedVertices()[1].x, 0.5f, 1e-5f);  // the lower half stays
  Camera* camera = OrthoCamera();
  Texture2D* screen = Screen();
  // The centroid of the triangle (-0.5, 0), (0.5, 0), (-1, 1.5) is drawn; where the top stood is empty.
  const glm::vec3 inside = camera->WorldToScreenPoint({-1.0f / 3.0f, 0.5f, 0});
  const glm::vec3 former = camera->WorldToScreenPoint({0.3f, 1.9f, 0});
  EXPECT_EQ(screen->GetPixel(static_cast<int>(inside.x), static_cast<int>(inside.y)),
            (Color32{255, 255, 255, 255}));
  EXPECT_EQ(screen->GetPixel(static_cast<int>(former.x), static_cast<int>(former.y)),
            (Color32{0, 0, 0, 255}));

  blended.boneIndex = {0, 1, 0, 0};
  blended.weight = {0.5f, 0.5f, 0, 0};
  strip->SetBoneWeights({lower, lower, blended, upper});
  renderer->Skin();
  EXPECT_NEAR(renderer->skinnedVertices()[2].x, (0.5f - 1.0f) / 2.0f, 1e-5f);  // halfway between the two
}

}  // namespace
