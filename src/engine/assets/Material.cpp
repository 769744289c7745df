#include "engine/assets/Material.h"

namespace Engine {

using AssetPayloads::MaterialProperty;
using AssetPayloads::MaterialPropertyKind;

const MaterialProperty* Material::FindProperty(std::string_view name) const {
  for (const MaterialProperty& property : m_properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

MaterialProperty& Material::Property(std::string_view name, MaterialPropertyKind kind) {
  for (MaterialProperty& property : m_properties) {
    if (property.name == name) {
      property.kind = kind;
      return property;
    }
  }
  m_properties.push_back(MaterialProperty{std::string(name), kind, glm::vec4(0.0f), {}});
  return m_properties.back();
}

glm::vec4 Material::Value(std::string_view name, MaterialPropertyKind kind) const {
  const MaterialProperty* property = FindProperty(name);
  return property != nullptr && property->kind == kind ? property->value : glm::vec4(0.0f);
}

float Material::GetFloat(std::string_view name) const {
  return Value(name, MaterialPropertyKind::Float).x;
}
glm::vec4 Material::GetColor(std::string_view name) const {
  return Value(name, MaterialPropertyKind::Color);
}
glm::vec4 Material::GetVector(std::string_view name) const {
  return Value(name, MaterialPropertyKind::Vector);
}

std::string Material::GetTexture(std::string_view name) const {
  const MaterialProperty* property = FindProperty(name);
  return property != nullptr && property->kind == MaterialPropertyKind::Texture ? property->texture
                                                                                : std::string();
}

void Material::SetFloat(std::string_view name, float value) {
  Property(name, MaterialPropertyKind::Float).value = glm::vec4(value, 0.0f, 0.0f, 0.0f);
}
void Material::SetColor(std::string_view name, const glm::vec4& value) {
  Property(name, MaterialPropertyKind::Color).value = value;
}
void Material::SetVector(std::string_view name, const glm::vec4& value) {
  Property(name, MaterialPropertyKind::Vector).value = value;
}
void Material::SetTexture(std::string_view name, std::string resourcePath) {
  Property(name, MaterialPropertyKind::Texture).texture = std::move(resourcePath);
}

}  // namespace Engine
