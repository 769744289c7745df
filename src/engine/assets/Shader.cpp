/*
 * Parses shader sources and keeps the process-wide tables behind them: live shaders, built-in
 * sources, property ids and global values. Find prefers a live shader and makes a built-in only
 * when none has the name. Property names become small dense ids on first use, and those ids index
 * the globals table directly. The tables have no lock, so calls that use them must not overlap
 * across threads.
 */
#include "engine/assets/Shader.h"

#include <unordered_map>
#include <vector>

namespace Engine {

namespace {
// In creation order; dead entries are dropped as they are met.
std::vector<Handle<Shader>>& LiveShaders() {
  static std::vector<Handle<Shader>> shaders;
  return shaders;
}

struct Builtin {
  std::string source;
  Handle<Shader> instance;  // made on first Find, again after the objects were torn down
};

// Made on the first call, so built-ins can be registered during static initialisation in any order
// of source files.
std::unordered_map<std::string, Builtin>& Builtins() {
  static std::unordered_map<std::string, Builtin> builtins;
  return builtins;
}

// The two sides grow together: names[i] is the name whose id is i. Entries are not removed, so an
// id stays valid for the whole run.
struct PropertyNames {
  std::unordered_map<std::string, int> ids;
  std::vector<std::string> names;
};

PropertyNames& Properties() {
  static PropertyNames properties;
  return properties;
}

std::vector<ShaderValue>& Globals() {
  static std::vector<ShaderValue> globals;
  return globals;
}

ShaderValue& GlobalSlot(std::string_view name, ShaderValueKind kind) {
  const int id = Shader::PropertyToID(name);
  auto& globals = Globals();
  // Id 7 with 3 entries grows the table to 8, with default values in the gap. Growth can move the
  // table, so a slot reference must be used before another global is set.
  if (globals.size() <= static_cast<std::size_t>(id)) globals.resize(static_cast<std::size_t>(id) + 1);
  ShaderValue& slot = globals[static_cast<std::size_t>(id)];
  slot.id = id;
  slot.kind = kind;
  return slot;
}

const ShaderValue& GlobalOf(std::string_view name, ShaderValueKind kind) {
  static const ShaderValue none;
  const ShaderValue& value = Shader::Global(Shader::PropertyToID(name));
  // A global of another kind reads as a default value, with no conversion. Even a read gives an
  // unknown name its id.
  return value.kind == kind ? value : none;
}
}  // namespace

Shader::Shader(std::string name, std::string source) : Asset(std::move(name)), m_source(std::move(source)) {
  // Parses the member, since the parameter has been moved from. A source that does not parse does
  // not throw: the shader exists with its error text and no defaults.
  ShaderParseResult parsed = ParseShaderSource(m_source);
  if (parsed.value) {
    m_program = std::move(*parsed.value);
    for (const ShaderDefault& entry : m_program.defaults) {
      const auto& v = entry.value;
      // Each default becomes a four-component Vector value under its property id, so Default can
      // look it up by number.
      m_defaults.push_back(ShaderValue{PropertyToID(entry.name), ShaderValueKind::Vector,
                                       glm::vec4(v[0], v[1], v[2], v[3]), nullptr});
    }
  } else {
    m_parseError = std::move(parsed.error);
  }
}

const ShaderValue* Shader::Default(int id) const {
  for (const ShaderValue& value : m_defaults) {
    if (value.id == id) return &value;
  }
  return nullptr;
}

Shader* Shader::Create(std::string name, std::string source) {
  return Object::Create<Shader>(std::move(name), std::move(source));
}

void Shader::Track(Shader* shader) {
  auto& shaders = LiveShaders();
  // Dropping dead handles before each addition keeps the list from growing with shaders that are
  // gone.
  std::erase_if(shaders, [](const Handle<Shader>& tracked) { return !tracked; });
  shaders.emplace_back(shader);
}

Shader* Shader::Find(std::string_view name) {
  auto& shaders = LiveShaders();
  // Searches newest first, so of two live shaders with one name the later wins, and a live shader
  // hides a built-in of its name.
  for (auto it = shaders.rbegin(); it != shaders.rend(); ++it) {
    if (Shader* shader = it->Get(); shader != nullptr && shader->GetName() == name) return shader;
  }
  auto& builtins = Builtins();
  const auto found = builtins.find(std::string(name));
  if (found == builtins.end()) return nullptr;
  if (Shader* shader = found->second.instance.Get()) return shader;
  Shader* shader = Create(found->first, found->second.source);
  // Remembered so that a later Find can reuse this object instead of parsing the source again.
  found->second.instance = shader;
  return shader;
}

void Shader::RegisterBuiltin(std::string name, std::string source) {
  // Registering a name again replaces the source and forgets the instance, but Find still returns
  // a live shader of that name first.
  Builtins()[std::move(name)] = Builtin{std::move(source), nullptr};
}

int Shader::PropertyToID(std::string_view name) {
  PropertyNames& properties = Properties();
  const auto found = properties.ids.find(std::string(name));
  if (found != properties.ids.end()) return found->second;
  // The id is the count before the name is added: the first name gets 0, the second 1.
  const int id = static_cast<int>(properties.names.size());
  properties.names.emplace_back(name);
  properties.ids.emplace(std::string(name), id);
  return id;
}

const std::string& Shader::PropertyName(int id) {
  static const std::string none;
  const auto& names = Properties().names;
  return id >= 0 && static_cast<std::size_t>(id) < names.size() ? names[static_cast<std::size_t>(id)] : none;
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
  GlobalSlot(name, ShaderValueKind::Float).value = glm::vec4(value, 0.0f, 0.0f, 0.0f);
}
void Shader::SetGlobalVector(std::string_view name, const glm::vec4& value) {
  GlobalSlot(name, ShaderValueKind::Vector).value = value;
}
void Shader::SetGlobalColor(std::string_view name, const Color& value) {
  GlobalSlot(name, ShaderValueKind::Color).value = glm::vec4(value.r, value.g, value.b, value.a);
}
void Shader::SetGlobalTexture(std::string_view name, Texture* texture) {
  GlobalSlot(name, ShaderValueKind::Texture).texture = texture;
}

float Shader::GetGlobalFloat(std::string_view name) {
  return GlobalOf(name, ShaderValueKind::Float).value.x;
}
glm::vec4 Shader::GetGlobalVector(std::string_view name) {
  return GlobalOf(name, ShaderValueKind::Vector).value;
}
Color Shader::GetGlobalColor(std::string_view name) {
  const glm::vec4 v = GlobalOf(name, ShaderValueKind::Color).value;
  return {v.r, v.g, v.b, v.a};
}
Texture* Shader::GetGlobalTexture(std::string_view name) {
  return GlobalOf(name, ShaderValueKind::Texture).texture.Get();
}

const ShaderValue& Shader::Global(int id) {
  static const ShaderValue none;
  const auto& globals = Globals();
  // An id handed out after the table last grew may lie past its end and reads as the default. The
  // reference points into the table, so it must not be kept across a later set or ClearGlobals.
  return id >= 0 && static_cast<std::size_t>(id) < globals.size() ? globals[static_cast<std::size_t>(id)]
                                                                  : none;
}

void Shader::ClearGlobals() {
  // Only the values go; names keep their ids, and the next set grows the table again.
  Globals().clear();
}

}  // namespace Engine
