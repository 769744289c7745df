#pragma once
// A material: the name of its shader and named properties (floats, colours, vectors, texture paths). The
// properties can be read and changed; textures are named by resource path and resolved by whoever draws.
// Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/Shader.h"

namespace Engine {

class Material final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Material;
  const char* TypeName() const override { return "Material"; }
  AssetType Type() const override { return kAssetType; }

  const std::string& shaderName() const { return m_shaderName; }
  // The live shader of that name (Shader::Find), or null.
  Shader* shader() const { return Shader::Find(m_shaderName); }

  bool HasProperty(std::string_view name) const { return FindProperty(name) != nullptr; }
  // Zero values for a property the material lacks or holds with another kind.
  float GetFloat(std::string_view name) const;
  glm::vec4 GetColor(std::string_view name) const;
  glm::vec4 GetVector(std::string_view name) const;
  std::string GetTexture(std::string_view name) const;
  // Adds the property, or replaces its value and kind.
  void SetFloat(std::string_view name, float value);
  void SetColor(std::string_view name, const glm::vec4& value);
  void SetVector(std::string_view name, const glm::vec4& value);
  void SetTexture(std::string_view name, std::string resourcePath);

  const std::vector<AssetPayloads::MaterialProperty>& properties() const { return m_properties; }

 private:
  friend class Object;
  Material(std::string name, AssetPayloads::MaterialData data)
      : Asset(std::move(name)),
        m_shaderName(std::move(data.shader)),
        m_properties(std::move(data.properties)) {}

  const AssetPayloads::MaterialProperty* FindProperty(std::string_view name) const;
  AssetPayloads::MaterialProperty& Property(std::string_view name, AssetPayloads::MaterialPropertyKind kind);
  glm::vec4 Value(std::string_view name, AssetPayloads::MaterialPropertyKind kind) const;

  std::string m_shaderName;
  std::vector<AssetPayloads::MaterialProperty> m_properties;
};

}  // namespace Engine
