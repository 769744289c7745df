#pragma once
// A shader: its name, its source text (ShaderSource.h) and the passes parsed from it. Materials name their
// shader; Find resolves a name among the live shaders loaded from bundles (the most recently loaded one
// wins when two share a name), then among the built-in shaders the renderer registers.
//
// Shader values are addressed by property id (PropertyToID: one id per name, for the process's lifetime),
// and global values set here are seen by every shader that declares a uniform of that name unless the
// material sets its own. Main thread only.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/Color.h"
#include "engine/assets/Asset.h"
#include "engine/assets/ShaderSource.h"
#include "engine/assets/Texture.h"

namespace Engine {

enum class ShaderValueKind : std::uint8_t { None, Float, Vector, Color, Texture };

// One named value of a material or of the globals.
struct ShaderValue {
  int id = -1;
  ShaderValueKind kind = ShaderValueKind::None;
  glm::vec4 value{0.0f};  // Float uses x
  Handle<Texture> texture;
};

class Shader final : public Asset {
 public:
  static constexpr AssetType kAssetType = AssetType::Shader;
  const char* TypeName() const override { return "Shader"; }
  AssetType Type() const override { return kAssetType; }

  const std::string& source() const { return m_source; }
  // Empty when the source did not parse; parseError() says why.
  const std::vector<ShaderPass>& passes() const { return m_program.passes; }
  int passCount() const { return static_cast<int>(m_program.passes.size()); }
  const std::string& parseError() const { return m_parseError; }
  int renderQueue() const { return m_program.renderQueue; }
  bool isSupported() const { return m_parseError.empty(); }
  // The source's #default value for a property id, or null.
  const ShaderValue* Default(int id) const;

  // A shader made at run time (not findable by name unless the caller keeps it).
  static Shader* Create(std::string name, std::string source);
  // A live shader of that name, else a built-in one, or null.
  static Shader* Find(std::string_view name);
  // Makes Find give a shader of this source for the name when no loaded shader has it.
  static void RegisterBuiltin(std::string name, std::string source);

  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalVector(std::string_view name, const glm::vec4& value);
  static void SetGlobalColor(std::string_view name, const Color& value);
  static void SetGlobalTexture(std::string_view name, Texture* texture);
  static float GetGlobalFloat(std::string_view name);
  static glm::vec4 GetGlobalVector(std::string_view name);
  static Color GetGlobalColor(std::string_view name);
  static Texture* GetGlobalTexture(std::string_view name);
  // The global of a property id; kind None when never set.
  static const ShaderValue& Global(int id);
  // Forgets every global value (test isolation).
  static void ClearGlobals();

 private:
  friend class Object;
  friend class AssetBundle;
  Shader(std::string name, std::string source);
  // Makes a newly loaded shader findable.
  static void Track(Shader* shader);

  std::string m_source;
  ShaderProgramSource m_program;
  std::string m_parseError;
  std::vector<ShaderValue> m_defaults;
};

}  // namespace Engine
