/*
 * Keeps a material's named values in a flat list keyed by the ids of Shader::PropertyToID. The
 * setters go through Slot, which finds or adds the entry, and the typed getters go through
 * FindProperty, which also demands the matching kind. The shader is either an object set on the
 * material or a name that shader() looks up, so passCount and renderQueue can change once a shader
 * of that name can be found.
 */
#include "engine/assets/Material.h"

namespace Engine {

using AssetPayloads::MaterialPropertyKind;

// Leaves m_shader null, so shader() resolves the stored name. A stored texture arrives only as a
// path: its entry has the Texture kind but no texture until SetTexture fills it.
Material::Material(std::string name, AssetPayloads::MaterialData data)
    : Asset(std::move(name)), m_shaderName(std::move(data.shader)) {
  for (auto& property : data.properties) {
    switch (property.kind) {
      case MaterialPropertyKind::Float:
        SetFloat(property.name, property.value.x);
        break;
      case MaterialPropertyKind::Color:
        SetColor(property.name,
                 Color{property.value.r, property.value.g, property.value.b, property.value.a});
        break;
      case MaterialPropertyKind::Vector:
        SetVector(property.name, property.value);
        break;
      case MaterialPropertyKind::Texture:
        SetTexturePath(property.name, std::move(property.texture));
        break;
    }
  }
}

Material::Material(std::string name, Shader* shader)
    : Asset(std::move(name)),
      m_shaderName(shader != nullptr ? shader->GetName() : std::string()),
      m_shader(shader) {}

Material* Material::Create(Shader* shader) {
  return Object::Create<Material>(shader != nullptr ? shader->GetName() : std::string("Material"), shader);
}

Material* Material::Create(const Material& source) {
  // Passes the resolved shader, so the copy holds the object even where the source knew only its
  // name.
  Material* copy = Object::Create<Material>(source.GetName(), source.shader());
  // When the shader did not resolve, the constructor left the name empty; copying it lets the copy
  // find the shader later.
  copy->m_shaderName = source.m_shaderName;
  copy->m_renderQueue = source.m_renderQueue;
  copy->m_properties = source.m_properties;
  return copy;
}

Shader* Material::shader() const {
  if (Shader* own = m_shader.Get()) return own;
  // The result is not stored, so each call searches again while no shader object is held.
  return m_shaderName.empty() ? nullptr : Shader::Find(m_shaderName);
}

void Material::SetShader(Shader* shader) {
  m_shader = shader;
  // Name and object change together: after a null shader the name is empty too, and shader() does
  // not fall back to the old one.
  m_shaderName = shader != nullptr ? shader->GetName() : std::string();
}

int Material::passCount() const {
  Shader* s = shader();
  return s != nullptr ? s->passCount() : 0;
}

int Material::renderQueue() const {
  // A negative queue means not set; 0 is a real queue and overrides the shader's.
  if (m_renderQueue >= 0) return m_renderQueue;
  Shader* s = shader();
  return s != nullptr ? s->renderQueue() : 2000;
}

const ShaderValue* Material::Find(int id) const {
  for (const Property& property : m_properties) {
    if (property.value.id == id) return &property.value;
  }
  return nullptr;
}

const Material::Property* Material::FindProperty(std::string_view name, ShaderValueKind kind) const {
  const int id = Shader::PropertyToID(name);
  for (const Property& property : m_properties) {
    // Slot keeps one entry per id, so the first match decides and a wrong kind ends the search.
    if (property.value.id == id) return property.value.kind == kind ? &property : nullptr;
  }
  return nullptr;
}

// The reference points into m_properties and holds only until another property is added. An
// existing entry changes kind here, and the caller then writes its value.
Material::Property& Material::Slot(std::string_view name, ShaderValueKind kind) {
  const int id = Shader::PropertyToID(name);
  for (Property& property : m_properties) {
    if (property.value.id == id) {
      property.value.kind = kind;
      return property;
    }
  }
  m_properties.push_back(Property{ShaderValue{id, kind, glm::vec4(0.0f), nullptr}, nullptr, {}});
  return m_properties.back();
}

float Material::GetFloat(std::string_view name) const {
  const Property* p = FindProperty(name, ShaderValueKind::Float);
  return p != nullptr ? p->value.value.x : 0.0f;
}
Color Material::GetColor(std::string_view name) const {
  const Property* p = FindProperty(name, ShaderValueKind::Color);
  if (p == nullptr) return Color{0, 0, 0, 0};
  return {p->value.value.r, p->value.value.g, p->value.value.b, p->value.value.a};
}
glm::vec4 Material::GetVector(std::string_view name) const {
  const Property* p = FindProperty(name, ShaderValueKind::Vector);
  return p != nullptr ? p->value.value : glm::vec4(0.0f);
}
Texture* Material::GetTexture(std::string_view name) const {
  const Property* p = FindProperty(name, ShaderValueKind::Texture);
  return p != nullptr ? p->held.Get() : nullptr;
}
const std::string& Material::GetTexturePath(std::string_view name) const {
  // Returned by reference, so the empty result must outlive the call.
  static const std::string none;
  const Property* p = FindProperty(name, ShaderValueKind::Texture);
  return p != nullptr ? p->texturePath : none;
}
Color Material::color() const {
  // White applies only when the property is absent. HasProperty ignores the kind, so a "_Color"
  // held as another kind gives GetColor's all-zero colour.
  return HasProperty("_Color") ? GetColor("_Color") : Color::White();
}

void Material::SetFloat(std::string_view name, float value) {
  Slot(name, ShaderValueKind::Float).value.value = glm::vec4(value, 0.0f, 0.0f, 0.0f);
}
void Material::SetColor(std::string_view name, const Color& value) {
  Slot(name, ShaderValueKind::Color).value.value = glm::vec4(value.r, value.g, value.b, value.a);
}
void Material::SetVector(std::string_view name, const glm::vec4& value) {
  Slot(name, ShaderValueKind::Vector).value.value = value;
}
void Material::SetTexture(std::string_view name, Texture* texture) {
  Property& property = Slot(name, ShaderValueKind::Texture);
  // Both references must be set: Find hands out the one in the value, while GetTexture and
  // HeldAssets read held.
  property.value.texture = texture;
  property.held = texture;
}
void Material::SetTexturePath(std::string_view name, std::string resourcePath) {
  // Leaves the texture alone, so an entry can have both a path and a texture.
  Slot(name, ShaderValueKind::Texture).texturePath = std::move(resourcePath);
}

std::vector<Asset*> Material::HeldAssets() const {
  std::vector<Asset*> held;
  for (const Property& property : m_properties) {
    // Entries without a live texture are skipped; a texture held under two names is listed twice.
    if (Texture* texture = property.held.Get()) held.push_back(texture);
  }
  return held;
}

}  // namespace Engine
