#pragma once
// A material: a shader and named values (floats, colours, vectors, textures) that reach the shader's
// uniforms of the same names. A texture value holds the texture object itself and keeps a use on it.
// Materials from bundles name their shader and may name textures by resource path (texturePath); the
// bundle resolves those it contains. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/assets/Asset.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/Shader.h"
#include "engine/assets/Texture.h"

namespace Engine {

class Material final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Material;
  const char* TypeName() const override { return "Material"; }
  AssetType Type() const override { return kAssetType; }

  // A material of that shader (a null shader draws nothing).
  static Material* Create(Shader* shader);
  // A copy of another material's shader and values.
  static Material* Create(const Material& source);

  const std::string& shaderName() const { return m_shaderName; }
  // The shader set on the material, else the live shader of its name (Shader::Find), or null.
  Shader* shader() const;
  void SetShader(Shader* shader);
  int passCount() const;
  // The material's own queue, else its shader's (2000 without a shader).
  int renderQueue() const;
  void SetRenderQueue(int queue) { m_renderQueue = queue; }

  bool HasProperty(std::string_view name) const { return Find(Shader::PropertyToID(name)) != nullptr; }
  // Zero values (null texture) for a property the material lacks or holds with another kind.
  float GetFloat(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  glm::vec4 GetVector(std::string_view name) const;
  Texture* GetTexture(std::string_view name) const;
  const std::string& GetTexturePath(std::string_view name) const;
  // Adds the property, or replaces its value and kind.
  void SetFloat(std::string_view name, float value);
  void SetColor(std::string_view name, const Color& value);
  void SetVector(std::string_view name, const glm::vec4& value);
  void SetTexture(std::string_view name, Texture* texture);
  void SetTexturePath(std::string_view name, std::string resourcePath);

  // "_MainTex" and "_Color", the names the built-in shaders use.
  Texture* mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(Texture* texture) { SetTexture("_MainTex", texture); }
  Color color() const;
  void SetColor(const Color& value) { SetColor("_Color", value); }

  // The value of a property id, or null.
  const ShaderValue* Find(int id) const;
  struct Property {
    ShaderValue value;
    AssetPtr<Texture> held;
    std::string texturePath;
  };
  const std::vector<Property>& properties() const { return m_properties; }

 protected:
  std::vector<Asset*> HeldAssets() const override;

 private:
  friend class Object;
  Material(std::string name, AssetPayloads::MaterialData data);
  Material(std::string name, Shader* shader);

  Property& Slot(std::string_view name, ShaderValueKind kind);
  const Property* FindProperty(std::string_view name, ShaderValueKind kind) const;

  std::string m_shaderName;
  AssetPtr<Shader> m_shader;
  int m_renderQueue = -1;
  std::vector<Property> m_properties;
};

}  // namespace Engine
