// The environment components: every global with its initial value, the later component winning within a
// frame, the toggles, the wind direction and the editor marker.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Shader.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Renderer.h"
#include "support/EngineFixture.h"
#include "widgets/AGGlobals.h"
#include "widgets/AGGlobalsLua.h"

namespace {

using Engine::Shader;
using namespace HarlGame;

// Shader globals and the playing flag are static state that outlives a test, so the fixture clears
// the globals on both sides of each test and puts the flag back afterwards.
class AGGlobalsTest : public TestSupport::EngineTest {
 protected:
  // Without this, a global left by an earlier test could pass for one published here, and the
  // check that a global was never set would depend on test order.
  AGGlobalsTest() { Shader::ClearGlobals(); }
  ~AGGlobalsTest() override {
    Shader::ClearGlobals();
    // The marker test ends with playing set to false; later tests must not inherit that.
    Engine::Application::SetPlaying(true);
  }

  // Each call creates a new object, so components made this way never share a transform, and the
  // order of the calls is the order the objects are created in.
  template <class T>
  T* Make(const char* name = "Environment") {
    return Engine::GameObject::Create(name)->AddComponent<T>();
  }
  // Every float global of the list, as the last frame left it.
  static std::vector<std::pair<std::string, float>> Floats(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, float>> values;
    for (const auto& name : names) {
      // The kind is checked as well as the value, so a global that nobody published is reported by
      // name. The check does not stop the test, and the result keeps the order of the names so
      // that it can be compared with an Expected list.
      EXPECT_EQ(Shader::Global(Shader::PropertyToID(name)).kind, Engine::ShaderValueKind::Float) << name;
      values.emplace_back(name, Shader::GetGlobalFloat(name));
    }
    return values;
  }
};

using Expected = std::vector<std::pair<std::string, float>>;

// No field is touched before the frame, so what is read back are the components' own defaults.
TEST_F(AGGlobalsTest, EachComponentPublishesItsGlobalsWithTheInitialValues) {
  Make<AGGlobalSettings>();
  Make<AGGlobalSnowGrass>();
  Make<AGGlobalSnowProps>();
  Make<AGGlobalSnowTree>();
  Make<AGGlobalSnowHeight>();
  Make<AGGlobalWind>();
  Frame();
  EXPECT_EQ(Floats({"AG_TreesAO", "AG_TranslucencyIntensity", "AG_TranslucencyDistance", "AG_TintToggle",
                    "AG_TintNoiseTile", "AG_TintNoiseContrast"}),
            (Expected{{"AG_TreesAO", 1},
                      {"AG_TranslucencyIntensity", 1},
                      {"AG_TranslucencyDistance", 200},
                      {"AG_TintToggle", 1},
                      {"AG_TintNoiseTile", 1},
                      {"AG_TintNoiseContrast", 1}}));
  // The texture default is null, so the value alone could not tell a published null from a global
  // that was never set; the kind can.
  EXPECT_EQ(Shader::Global(Shader::PropertyToID("AG_TintNoiseTexture")).kind,
            Engine::ShaderValueKind::Texture);
  EXPECT_EQ(Shader::GetGlobalTexture("AG_TintNoiseTexture"), nullptr);
  EXPECT_EQ(Floats({"AGG_SnowIntensity", "AGG_SnowOffset", "AGG_SnowContrast", "AGP_SnowIntensity",
                    "AGP_SnowOffset", "AGP_SnowContrast", "AGT_SnowIntensity", "AGT_SnowOffset",
                    "AGT_SnowContrast", "AGT_SnowArrow", "AGH_SnowMinimumHeight", "AGH_SnowFadeHeight"}),
            (Expected{{"AGG_SnowIntensity", 1},
                      {"AGG_SnowOffset", 1},
                      {"AGG_SnowContrast", 1},
                      {"AGP_SnowIntensity", 1},
                      {"AGP_SnowOffset", 1},
                      {"AGP_SnowContrast", 1},
                      {"AGT_SnowIntensity", 1},
                      {"AGT_SnowOffset", 1},
                      {"AGT_SnowContrast", 1},
                      {"AGT_SnowArrow", 1},
                      {"AGH_SnowMinimumHeight", -100},
                      {"AGH_SnowFadeHeight", 1}}));
  EXPECT_EQ(Floats({"AGW_WindToggle", "AGW_WindAmplitude", "AGW_WindSpeed", "AGW_WindScale",
                    "AGW_WindTreeStiffness", "AGW_WindGrassAmplitude", "AGW_WindGrassSpeed",
                    "AGW_WindGrassScale", "AGW_WindGrassStiffness"}),
            (Expected{{"AGW_WindToggle", 1},
                      {"AGW_WindAmplitude", 0.2f},
                      {"AGW_WindSpeed", 4},
                      {"AGW_WindScale", 0.5f},
                      {"AGW_WindTreeStiffness", 0.5f},
                      {"AGW_WindGrassAmplitude", 0.5f},
                      {"AGW_WindGrassSpeed", 4},
                      {"AGW_WindGrassScale", 0.5f},
                      {"AGW_WindGrassStiffness", 0.5f}}));
  // An object without rotation gives the forward axis, +z. The fourth component is 0, as for a
  // direction and not a point.
  EXPECT_EQ(Shader::GetGlobalVector("AGW_WindDirection"), glm::vec4(0, 0, 1, 0));
}

TEST_F(AGGlobalsTest, EveryFieldReachesItsOwnGlobal) {
  // Distinct values per field, so a field published under another field's name shows.
  auto* settings = Make<AGGlobalSettings>();
  // Fields are set after the component was added and before the frame runs, so these values reach
  // the globals only if the component reads its fields during the frame.
  settings->AOIntensity = 2;
  settings->TranslucencyIntensity = 3;
  settings->TranslucencyDistance = 4;
  settings->TintNoiseTile = 5;
  settings->TintNoiseContrast = 6;
  auto* texture = Engine::Object::Create<Engine::Texture2D>("noise", 2, 2);
  // A real texture is needed here, since the null default would look the same whether or not the
  // field was read.
  settings->TintNoiseTexture = texture;
  auto* tree = Make<AGGlobalSnowTree>();
  tree->SnowTreeIntensity = 7;
  tree->SnowTreeOffset = 8;
  tree->SnowTreeContrast = 9;
  tree->SnowTreeArrowDirection = 10;
  auto* wind = Make<AGGlobalWind>();
  // Field and global names do not line up for the tree wind: WindTreeAmplitude, WindTreeSpeed and
  // WindTreeScale go to AGW_WindAmplitude, AGW_WindSpeed and AGW_WindScale, while
  // WindTreeStiffness keeps its Tree in AGW_WindTreeStiffness. Grass names carry over in full.
  wind->WindTreeAmplitude = 11;
  wind->WindTreeSpeed = 12;
  wind->WindTreeScale = 13;
  wind->WindTreeStiffness = 14;
  wind->WindGrassAmplitude = 15;
  wind->WindGrassSpeed = 16;
  wind->WindGrassScale = 17;
  wind->WindGrassStiffness = 18;
  auto* grass = Make<AGGlobalSnowGrass>();
  grass->SnowGrassIntensity = 19;
  grass->SnowGrassOffset = 20;
  grass->SnowGrassContrast = 21;
  Frame();
  // Small whole numbers are exact in a float, so plain equality is enough. A swap shows at once:
  // 12 under AGW_WindScale would mean that speed was published as scale.
  EXPECT_EQ(Floats({"AG_TreesAO",
                    "AG_TranslucencyIntensity",
                    "AG_TranslucencyDistance",
                    "AG_TintNoiseTile",
                    "AG_TintNoiseContrast",
                    "AGT_SnowIntensity",
                    "AGT_SnowOffset",
                    "AGT_SnowContrast",
                    "AGT_SnowArrow",
                    "AGW_WindAmplitude",
                    "AGW_WindSpeed",
                    "AGW_WindScale",
                    "AGW_WindTreeStiffness",
                    "AGW_WindGrassAmplitude",
                    "AGW_WindGrassSpeed",
                    "AGW_WindGrassScale",
                    "AGW_WindGrassStiffness",
                    "AGG_SnowIntensity",
                    "AGG_SnowOffset",
                    "AGG_SnowContrast"}),
            (Expected{{"AG_TreesAO", 2},
                      {"AG_TranslucencyIntensity", 3},
                      {"AG_TranslucencyDistance", 4},
                      {"AG_TintNoiseTile", 5},
                      {"AG_TintNoiseContrast", 6},
                      {"AGT_SnowIntensity", 7},
                      {"AGT_SnowOffset", 8},
                      {"AGT_SnowContrast", 9},
                      {"AGT_SnowArrow", 10},
                      {"AGW_WindAmplitude", 11},
                      {"AGW_WindSpeed", 12},
                      {"AGW_WindScale", 13},
                      {"AGW_WindTreeStiffness", 14},
                      {"AGW_WindGrassAmplitude", 15},
                      {"AGW_WindGrassSpeed", 16},
                      {"AGW_WindGrassScale", 17},
                      {"AGW_WindGrassStiffness", 18},
                      {"AGG_SnowIntensity", 19},
                      {"AGG_SnowOffset", 20},
                      {"AGG_SnowContrast", 21}}));
  EXPECT_EQ(Shader::GetGlobalTexture("AG_TintNoiseTexture"), texture);
}

// The fifteen are the thirteen floats in the list below, the noise texture and the wind direction.
// The names are the same ones the separate wind, tint, props and height components publish, so the
// two kinds of component overwrite each other when both are in a scene.
TEST_F(AGGlobalsTest, TheCombinedSnowComponentPublishesItsFifteenGlobals) {
  auto* snow = Make<AGGlobalSnow>();
  snow->WindGrassAmplitude = 2;
  snow->WindGrassSpeed = 3;
  snow->WindGrassScale = 4;
  snow->WindGrassStiffness = 5;
  snow->TintNoiseTile = 6;
  snow->TintNoiseContrast = 7;
  snow->SnowPropsIntensity = 8;
  snow->SnowPropsOffset = 9;
  snow->SnowPropsContrast = 10;
  snow->SnowMinimumHeight = 11;
  snow->SnowFadeHeight = 12;
  // Only the tint switch is turned off; the wind switch keeps its default, so the list expects 0
  // for one and 1 for the other. Tile and contrast are still published with the tint off.
  snow->EnableTintColor = false;
  snow->GetTransform()->SetLocalEulerAngles({0, 90, 0});
  Frame();
  EXPECT_EQ(Floats({"AGW_WindToggle", "AGW_WindGrassAmplitude", "AGW_WindGrassSpeed", "AGW_WindGrassScale",
                    "AGW_WindGrassStiffness", "AG_TintToggle", "AG_TintNoiseTile", "AG_TintNoiseContrast",
                    "AGP_SnowIntensity", "AGP_SnowOffset", "AGP_SnowContrast", "AGH_SnowMinimumHeight",
                    "AGH_SnowFadeHeight"}),
            (Expected{{"AGW_WindToggle", 1},
                      {"AGW_WindGrassAmplitude", 2},
                      {"AGW_WindGrassSpeed", 3},
                      {"AGW_WindGrassScale", 4},
                      {"AGW_WindGrassStiffness", 5},
                      {"AG_TintToggle", 0},
                      {"AG_TintNoiseTile", 6},
                      {"AG_TintNoiseContrast", 7},
                      {"AGP_SnowIntensity", 8},
                      {"AGP_SnowOffset", 9},
                      {"AGP_SnowContrast", 10},
                      {"AGH_SnowMinimumHeight", 11},
                      {"AGH_SnowFadeHeight", 12}}));
  EXPECT_EQ(Shader::Global(Shader::PropertyToID("AG_TintNoiseTexture")).kind,
            Engine::ShaderValueKind::Texture);
  // A turn of 90 degrees about y takes +z to +x. The sine and cosine of the rotation may round,
  // hence the tolerance for x and z; w is not rotated and stays exactly 0.
  const glm::vec4 direction = Shader::GetGlobalVector("AGW_WindDirection");
  EXPECT_NEAR(direction.x, 1.0f, 1e-6f);
  EXPECT_NEAR(direction.z, 0.0f, 1e-6f);
  EXPECT_EQ(direction.w, 0.0f);
  // The tree wind is not the combined component's.
  EXPECT_EQ(Shader::Global(Shader::PropertyToID("AGW_WindAmplitude")).kind, Engine::ShaderValueKind::None);
}

// Both components write the same grass wind globals and nothing merges them: the last write of the
// frame stands. Running both creation orders shows that the order decides, and not the component's
// type.
TEST_F(AGGlobalsTest, TheComponentThatRunsLaterInTheFrameWins) {
  for (const bool windFirst : {true, false}) {
    Engine::FrameLoop::Reset();
    // Otherwise a value from the first round could satisfy a check in the second.
    Shader::ClearGlobals();
    AGGlobalWind* wind = nullptr;
    AGGlobalSnow* snow = nullptr;
    if (windFirst) {
      wind = Make<AGGlobalWind>("Wind");
      snow = Make<AGGlobalSnow>("Snow");
    } else {
      snow = Make<AGGlobalSnow>("Snow");
      wind = Make<AGGlobalWind>("Wind");
    }
    // 0.75 and 0.125 are exact in binary, so they can be compared without a tolerance.
    wind->WindGrassAmplitude = 0.75f;
    snow->WindGrassAmplitude = 0.125f;
    snow->EnableGlobalWind = false;
    Frame();
    // With the wind made first, the snow writes last and leaves 0.125 and a switch of 0. In the
    // other order the wind leaves 0.75 and its default switch of 1.
    EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindGrassAmplitude"), windFirst ? 0.125f : 0.75f) << windFirst;
    EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindToggle"), windFirst ? 0.0f : 1.0f) << windFirst;
    EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindAmplitude"), 0.2f);  // the wind's alone
  }
}

TEST_F(AGGlobalsTest, TurningTheWindOffAndTurningItsObjectShowInTheNextGlobals) {
  auto* wind = Make<AGGlobalWind>();
  // This frame publishes the defaults first, so the checks below prove that a later frame replaces
  // them and that the fields are not read just once.
  Frame();
  wind->EnableGlobalWind = false;
  // Switching the wind off changes only its toggle: a new speed is still published in the same
  // frame.
  wind->WindGrassSpeed = 9;
  wind->GetTransform()->SetLocalEulerAngles({0, -90, 0});
  Frame();
  EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindToggle"), 0.0f);
  EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindGrassSpeed"), 9.0f);
  const glm::vec4 direction = Shader::GetGlobalVector("AGW_WindDirection");
  // Turning by -90 degrees about y takes +z to -x.
  EXPECT_NEAR(direction.x, -1.0f, 1e-6f);
  EXPECT_EQ(direction.w, 0.0f);
}

TEST_F(AGGlobalsTest, TheMarkerMeshIsHiddenWhileTheGamePlaysAndShownWhileEditing) {
  for (const bool playing : {true, false}) {
    // The flag has to be set before the wind component is added, because the marker is switched at
    // that moment; no frame runs in this test.
    Engine::Application::SetPlaying(playing);
    auto* object = Engine::GameObject::Create("Wind");
    auto* marker = object->AddComponent<Engine::MeshRenderer>();
    // The marker starts in the opposite of the expected state, so the check cannot pass unless the
    // component changed it.
    marker->SetEnabled(playing);
    object->AddComponent<AGGlobalWind>();
    EXPECT_EQ(marker->IsEnabled(), !playing) << playing;
  }
}

}  // namespace

namespace {

TEST_F(AGGlobalsTest, StoredObjectTreesPlaceTheComponentsWithTheirSettings) {
  // The stored tree names its components by text, so their types have to be registered before it
  // is instantiated.
  HarlGame::RegisterEnvironmentComponentTypes();
  Engine::AssetPayloads::ObjectNode node;
  node.name = "Weather";
  // Settings are stored as text and converted by field. The last two components carry one bad
  // entry each, a value that is not a number and a name that does not exist, and the order of the
  // list decides who publishes last.
  node.components = {{"AGGlobalWind", {{"WindGrassSpeed", "3"}, {"EnableGlobalWind", "false"}}},
                     {"AGGlobalSnowHeight", {{"SnowMinimumHeight", "-12.5"}, {"SnowFadeHeight", "fast"}}},
                     {"AGGlobalSnow", {{"Gust", "1"}}}};
  Engine::GameObject* weather = Engine::InstantiateObjectTree(node, nullptr);
  const auto* wind = weather->GetComponent<AGGlobalWind>();
  ASSERT_NE(wind, nullptr);
  EXPECT_EQ(wind->WindGrassSpeed, 3.0f);
  EXPECT_FALSE(wind->EnableGlobalWind);
  EXPECT_EQ(weather->GetComponent<AGGlobalSnowHeight>()->SnowMinimumHeight, -12.5f);
  // A value that cannot be read leaves the default of 1 in place, and the good setting beside it
  // is still applied.
  EXPECT_EQ(weather->GetComponent<AGGlobalSnowHeight>()->SnowFadeHeight, 1.0f);
  // An unknown setting costs only itself; its component is added all the same.
  ASSERT_NE(weather->GetComponent<AGGlobalSnow>(), nullptr);
  // The whole list is compared, so a further warning about one of the valid settings would fail
  // the test too.
  EXPECT_EQ(console.Texts(Engine::LogType::Warning),
            (std::vector<std::string>{"AGGlobalSnowHeight.SnowFadeHeight: 'fast' is not a number; ignored",
                                      "AGGlobalSnow has no setting 'Gust'; ignored"}));
  // Up to here the checks read fields; from here on they read what one frame published from them.
  Frame();
  // The combined snow component comes later on the object: its own height wins.
  EXPECT_EQ(Shader::GetGlobalFloat("AGH_SnowMinimumHeight"), -100.0f);
  // The wind component stored 3, but the combined snow component publishes its own default of 4
  // after it.
  EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindGrassSpeed"), 4.0f);
  EXPECT_EQ(Shader::GetGlobalFloat("AGW_WindSpeed"), 4.0f);  // the tree wind is the wind component's alone
}

}  // namespace
