/*
 * Checks how resource paths turn into bundle and asset names, how bundle names are hashed, and
 * which leading byte count a name gives. GetAssetBundlesOffset depends on the process-wide
 * AppConst::IsResEncrypt, so its tests set that flag through a scoped switch, while
 * LeadingByteCount is called with the flag off to show that it ignores it. The platform test also
 * changes engine-wide state and resets it at its end.
 */
#include "assets/Utility.h"

#include <gtest/gtest.h>

#include "assets/BundlePathRule.h"
#include "core/AppConst.h"
#include "engine/Application.h"
#include "engine/Errors.h"

namespace HarlGame::AssetBundles {
namespace {

using Engine::RuntimePlatform;

// Holds the global at a chosen value for one scope. Restoring in the destructor means that an
// exception or early return cannot carry the setting into the next test.
class ResEncryptSwitch {
 public:
  // The initialiser list reads the old value before the body overwrites the global.
  explicit ResEncryptSwitch(bool on) : m_saved(AppConst::IsResEncrypt) { AppConst::IsResEncrypt = on; }
  ~ResEncryptSwitch() { AppConst::IsResEncrypt = m_saved; }

 private:
  bool m_saved;
};

// Editor platforms must give an empty optional, not an empty string or the name of the matching
// player.
TEST(UtilityTest, PlatformFolderNames) {
  const struct {
    RuntimePlatform platform;
    std::optional<std::string> name;
  } cases[] = {
      {RuntimePlatform::OSXPlayer, "OSX"},
      {RuntimePlatform::WindowsPlayer, "Windows"},
      {RuntimePlatform::IPhonePlayer, "iOS"},
      {RuntimePlatform::Android, "Android"},
      {RuntimePlatform::WebGLPlayer, "WebGL"},
      {RuntimePlatform::LinuxPlayer, "Linux"},
      {RuntimePlatform::WindowsEditor, std::nullopt},
      {RuntimePlatform::OSXEditor, std::nullopt},
      {RuntimePlatform::LinuxEditor, std::nullopt},
  };
  for (const auto& c : cases) {
    Engine::Application::SetPlatform(c.platform);
    EXPECT_EQ(Utility::GetPlatformName(), c.name) << Engine::RuntimePlatformName(c.platform);
  }
  // Without this, LinuxEditor, the last row, would stay the current platform for later tests in
  // the process.
  Engine::Application::Reset();
}

TEST(UtilityTest, HashedNameIsTheReversedMd5Text) {
  EXPECT_EQ(Utility::abNameEncrypt(""), "e7248fce8990089e402b00f89dc8d14d");
  EXPECT_EQ(Utility::abNameEncrypt("scripts.abd"), "e07dfb95605a56f3197e572b92965fd3");
  EXPECT_EQ(Utility::abNameEncrypt("\xC3\xA9"),
            "f67cb4b999a8bf6f2bbaedfc79dcdd66");  // the UTF-8 bytes of "é"
}

// For "xy.zw.abd" the last dot is at index 5, so index 4, 'w', decides. A name without a dot uses
// its first character.
TEST(UtilityTest, OffsetRuleTakesTheCharacterBeforeTheLastDot) {
  ResEncryptSwitch on(true);
  const auto masked = [](char c) {
    return static_cast<std::int32_t>(static_cast<unsigned char>(c) & Utility::kOffsetMask);
  };
  const struct {
    const char* name;
    char decides;
  } cases[] = {
      {"xy.zw.abd", 'w'},                                                 // just before the last "."
      {"ui.common.abd", 'n'}, {"e07dfb95605a56f3197e572b92965fd3", 'e'},  // hashed names: the first digit
      {"9abc", '9'},          {"a.abd", 'a'},  // last "." at position 1: the first character
      {".abd", '.'},                           // last "." at position 0
      {"ab.abd", 'b'},                         // last "." at position 2
  };
  for (const auto& c : cases) EXPECT_EQ(Utility::GetAssetBundlesOffset(c.name), masked(c.decides)) << c.name;
  // An empty name has no character to decide the offset, so it is an error and not 0.
  EXPECT_THROW(Utility::GetAssetBundlesOffset(""), Engine::ArgumentError);
}

TEST(UtilityTest, NoLeadingBytesWhileResourceProtectionIsOff) {
  ResEncryptSwitch off(false);
  for (const char* name : {"xy.zw.abd", "e07dfb95605a56f3197e572b92965fd3", "a"}) {
    EXPECT_EQ(Utility::GetAssetBundlesOffset(name), 0) << name;
  }
  // The builder's count does not depend on the host's switch.
  EXPECT_EQ(Utility::LeadingByteCount("xy.zw.abd"), 'w' & 0x1F);
}

// The bundle name is lower-cased with dots for slashes, while the asset keeps its case.
// Model/Battle/Unit01 is bundled by folder, but the Image rows and a file directly under UI get a
// bundle that includes the asset's own name.
TEST(BundlePathRuleTest, MapsResourcePathsToBundleAndAsset) {
  const struct {
    const char* path;
    const char* bundle;
    const char* asset;
  } cases[] = {
      {"Model/Battle/Unit01", "model.battle.abd", "Unit01"},
      {"UI/LoginPanel", "ui.loginpanel.abd", "LoginPanel"},
      {"UI/Common/Button", "ui.common.abd", "Button"},  // a sub-folder of UI is an ordinary folder
      {"Image/Foundation/Base01", "image.foundation.base01.abd", "Base01"},
      {"Image/CardUnitIcon1/Hero", "image.carduniticon1.hero.abd", "Hero"},
      {"Image/CardUnitIcon/Hero", "image.carduniticon.hero.abd", "Hero"},
      {"scripts", "scripts.abd", "scripts"},
      {"Scripts", "scripts.abd", "Scripts"},
      {"UI/", "ui..abd", ""},  // a trailing "/" leaves an empty asset name
  };
  for (const auto& c : cases) {
    const auto location = BundlePathRule::GetAssetBundleByPath(c.path, false);
    EXPECT_EQ(location.bundleName, c.bundle) << c.path;
    EXPECT_EQ(location.assetName, c.asset) << c.path;
  }
}

TEST(BundlePathRuleTest, HashedNamesHashTheDotAbdName) {
  const auto plain = BundlePathRule::GetAssetBundleByPath("UI/Common/Button", false);
  const auto hashed = BundlePathRule::GetAssetBundleByPath("UI/Common/Button", true);
  EXPECT_EQ(hashed.bundleName, Utility::abNameEncrypt(plain.bundleName));
  EXPECT_EQ(hashed.bundleName.size(), 32u);
  // npos means that no character falls outside the lower-case hex digits.
  EXPECT_EQ(hashed.bundleName.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(hashed.assetName, "Button");
}

}  // namespace
}  // namespace HarlGame::AssetBundles
