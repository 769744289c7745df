#pragma once
// A shader: its name and source text. Materials name their shader; Find resolves a name among the live
// shaders loaded from bundles (the most recently loaded one wins when two share a name). Main thread only.
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"

namespace Engine {

class Shader final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Shader;
  const char* TypeName() const override { return "Shader"; }
  AssetType Type() const override { return kAssetType; }

  const std::string& source() const { return m_source; }

  // A live shader of that name, or null.
  static Shader* Find(std::string_view name);

 private:
  friend class Object;
  friend class AssetBundle;
  Shader(std::string name, std::string source) : Asset(std::move(name)), m_source(std::move(source)) {}
  // Makes a newly loaded shader findable.
  static void Track(Shader* shader);

  std::string m_source;
};

}  // namespace Engine
