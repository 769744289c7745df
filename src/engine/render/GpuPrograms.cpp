/*
 * Turns shader passes into linked GL programs and feeds them a material's values before a draw.
 * BindMaterialPass asks ProgramCache::Resolve for the program, which Build compiles on first use
 * while listing its active uniforms as slots. It then sets the pass state and walks those slots,
 * looking for each value in the material, then the globals, then the shader's defaults. Programs
 * are kept per object slot and generation, and a failed build is remembered too, so a broken pass
 * is not recompiled at each draw.
 */
#include <glm/gtc/type_ptr.hpp>

#include <fmt/format.h>

#include "engine/Console.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine::RenderDetail {

namespace {

// GL's reported length includes the terminator, so trailing NULs and newlines are trimmed. When
// there is no log, the buffer still holds one byte and the result comes back empty.
std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  isProgram ? glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length)
            : glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  isProgram ? glGetProgramInfoLog(object, length, nullptr, log.data())
            : glGetShaderInfoLog(object, length, nullptr, log.data());
  while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
  return log;
}

// Returns 0 on failure, with the stage and GL's log in error and the shader object already
// deleted. On success the caller owns the returned name.
GLuint CompileStage(GLenum kind, const std::string& source, std::string& error) {
  GLuint stage = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(stage, 1, &text, nullptr);
  glCompileShader(stage);
  GLint ok = GL_FALSE;
  glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error =
        fmt::format("{} stage: {}", kind == GL_VERTEX_SHADER ? "vertex" : "fragment", InfoLog(stage, false));
    glDeleteShader(stage);
    return 0;
  }
  return stage;
}

Program Build(const Shader& shader, int index) {
  Program program;
  const ShaderPass& pass = shader.passes()[static_cast<std::size_t>(index)];
  std::string error;
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, pass.vertex, error);
  // Skipped after a vertex failure, so error keeps the message of the stage that failed first.
  GLuint fragment = vertex != 0 ? CompileStage(GL_FRAGMENT_SHADER, pass.fragment, error) : 0;
  if (vertex != 0 && fragment != 0) {
    program.name = glCreateProgram();
    glAttachShader(program.name, vertex);
    glAttachShader(program.name, fragment);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram. They
    // are the ones DescribeVertexLayout enables, which lets the same vertex array serve different
    // programs.
    glBindAttribLocation(program.name, kPosition, "a_position");
    glBindAttribLocation(program.name, kNormal, "a_normal");
    glBindAttribLocation(program.name, kUV, "a_uv");
    glBindAttribLocation(program.name, kColor, "a_color");
    glLinkProgram(program.name);
    GLint ok = GL_FALSE;
    glGetProgramiv(program.name, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
      error = fmt::format("link: {}", InfoLog(program.name, true));
      glDeleteProgram(program.name);
      program.name = 0;
    }
  }
  // GL keeps an attached shader alive until its program is deleted, so the names can be dropped
  // here whether or not the link succeeded.
  if (vertex != 0) glDeleteShader(vertex);
  if (fragment != 0) glDeleteShader(fragment);
  if (program.name == 0) {
    Console::Error(fmt::format("Shader '{}' pass {} does not compile: {}", shader.GetName(), index, error));
    program.failed = true;
    return program;
  }

  program.objectToWorld = glGetUniformLocation(program.name, "u_ObjectToWorld");
  program.matrixVP = glGetUniformLocation(program.name, "u_MatrixVP");
  GLint count = 0;
  glGetProgramiv(program.name, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  // The glUniform1i call in the loop writes to the program in use, so this one has to be current
  // first.
  glUseProgram(program.name);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program.name, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
    std::string_view uniform(name, static_cast<std::size_t>(length));
    if (uniform.starts_with("u_ObjectToWorld") || uniform.starts_with("u_MatrixVP") ||
        uniform.starts_with("gl_"))
      continue;
    // GL reports an array as "name[0]". The property id is taken from the bare name, while the
    // location lookup uses the untrimmed one.
    if (uniform.ends_with("[0]")) uniform.remove_suffix(3);
    UniformSlot slot;
    slot.location = glGetUniformLocation(program.name, name);
    slot.type = type;
    slot.propertyId = Shader::PropertyToID(uniform);
    if (uniform.ends_with("_TexelSize")) {
      // "_MainTex_TexelSize" stores the id of "_MainTex"; BindMaterialPass later computes the
      // value from that texture's size.
      slot.texelOf =
          Shader::PropertyToID(uniform.substr(0, uniform.size() - std::string_view("_TexelSize").size()));
    }
    if (type == GL_SAMPLER_2D) {
      // Units are numbered from 0 in uniform order and stay fixed for the program, so the sampler
      // uniform is set once here and draws only bind textures to the unit.
      slot.unit = unit++;
      glUniform1i(slot.location, slot.unit);
    }
    program.uniforms.push_back(slot);
  }
  // glUseProgram above bypassed the tracked state, which would otherwise still name the earlier
  // program as current.
  Context()->state.Reset();
  return program;
}

// A global counts as unset when its kind is None, and only then is the shader's default used.
// Callers treat a null result as no value.
const ShaderValue* ValueFor(int id, const Material& material, const Shader& shader) {
  if (const ShaderValue* own = material.Find(id)) return own;
  const ShaderValue& global = Shader::Global(id);
  return global.kind == ShaderValueKind::None ? shader.Default(id) : &global;
}

// A given mainTexture wins even over the material's own "_MainTex". A value of another kind counts
// as no texture, and TextureCache::Resolve turns the null into the white texture.
const Texture* TextureFor(int id, const Material& material, const Shader& shader,
                          const Texture* mainTexture) {
  static const int kMainTex = Shader::PropertyToID("_MainTex");
  if (id == kMainTex && mainTexture != nullptr) return mainTexture;
  const ShaderValue* value = ValueFor(id, material, shader);
  return value != nullptr && value->kind == ShaderValueKind::Texture ? value->texture.Get() : nullptr;
}

void SetVector(const UniformSlot& slot, const glm::vec4& v) {
  switch (slot.type) {
    case GL_FLOAT:
      glUniform1f(slot.location, v.x);
      break;
    case GL_FLOAT_VEC2:
      glUniform2f(slot.location, v.x, v.y);
      break;
    case GL_FLOAT_VEC3:
      glUniform3f(slot.location, v.x, v.y, v.z);
      break;
    case GL_FLOAT_VEC4:
      glUniform4f(slot.location, v.x, v.y, v.z, v.w);
      break;
    case GL_INT:
      // The cast truncates toward zero, so 2.7 is sent as 2.
      glUniform1i(slot.location, static_cast<GLint>(v.x));
      break;
    default:
      break;  // matrices and arrays are not material values
  }
}

}  // namespace

// Returns null for a pass out of range or one that failed to build. The pointer refers to cache
// storage, so it must not be kept across a Release, a Sweep or a change of the shader's
// generation.
const Program* ProgramCache::Resolve(const Shader& shader, int pass) {
  const ObjectId id = shader.Id();
  if (m_entries.size() <= id.slot) m_entries.resize(id.slot + 1);
  Entry& entry = m_entries[id.slot];
  // The slot is new or now belongs to another shader object, so programs built for the former
  // owner are deleted before the pass list is sized again.
  if (entry.generation != id.generation) {
    for (Program& program : entry.passes) {
      if (program.name != 0) glDeleteProgram(program.name);
    }
    entry = Entry{};
    entry.generation = id.generation;
    entry.passes.resize(static_cast<std::size_t>(shader.passCount()));
  }
  if (pass < 0 || static_cast<std::size_t>(pass) >= entry.passes.size()) return nullptr;
  Program& program = entry.passes[static_cast<std::size_t>(pass)];
  if (program.name == 0 && !program.failed) program = Build(shader, pass);
  return program.failed ? nullptr : &program;
}

void ProgramCache::Release() {
  for (Entry& entry : m_entries) {
    for (Program& program : entry.passes) {
      if (program.name != 0) glDeleteProgram(program.name);
    }
  }
  m_entries.clear();
}

void ProgramCache::Sweep() {
  for (std::uint32_t slot = 0; slot < m_entries.size(); ++slot) {
    Entry& entry = m_entries[slot];
    // Generation 0 marks an entry no shader has used yet.
    if (entry.generation == 0 || Object::Resolve(ObjectId{slot, entry.generation}) != nullptr) continue;
    for (Program& program : entry.passes) {
      if (program.name != 0) glDeleteProgram(program.name);
    }
    entry = Entry{};
  }
}

// On false nothing has been bound and the caller should skip the draw. On true the program, pass
// state, uniforms and textures are set, but the vertex array is left to the caller.
bool BindMaterialPass(const Material& material, int pass, const Texture* mainTexture,
                      const glm::mat4& objectToWorld, const glm::mat4& viewProjection) {
  GpuContext& context = RequireContext("Drawing");
  const Shader* shader = material.shader();
  if (shader == nullptr || pass < 0 || pass >= shader->passCount()) return false;
  const Program* program = context.programs.Resolve(*shader, pass);
  if (program == nullptr) return false;
  context.state.UseProgram(program->name);
  context.state.ApplyPass(shader->passes()[static_cast<std::size_t>(pass)]);
  // The location is -1 when the linked program does not use the uniform.
  if (program->objectToWorld >= 0)
    glUniformMatrix4fv(program->objectToWorld, 1, GL_FALSE, glm::value_ptr(objectToWorld));
  if (program->matrixVP >= 0)
    glUniformMatrix4fv(program->matrixVP, 1, GL_FALSE, glm::value_ptr(viewProjection));
  for (const UniformSlot& slot : program->uniforms) {
    if (slot.type == GL_SAMPLER_2D) {
      const Texture* texture = TextureFor(slot.propertyId, material, *shader, mainTexture);
      context.state.BindTexture(slot.unit, context.textures.Resolve(texture));
    } else if (slot.texelOf >= 0) {
      const Texture* texture = TextureFor(slot.texelOf, material, *shader, mainTexture);
      // A missing texture counts as 1x1, the size of the white one bound in its place. A 256x128
      // texture gives (1/256, 1/128, 256, 128).
      const float w = texture != nullptr ? static_cast<float>(texture->width()) : 1.0f;
      const float h = texture != nullptr ? static_cast<float>(texture->height()) : 1.0f;
      SetVector(slot, glm::vec4(1.0f / w, 1.0f / h, w, h));
    } else {
      const ShaderValue* value = ValueFor(slot.propertyId, material, *shader);
      // Uniform values persist in the program between draws, so an unset property is written as
      // zero instead of keeping the previous material's value.
      SetVector(slot, value != nullptr ? value->value : glm::vec4(0.0f));
    }
  }
  return true;
}

}  // namespace Engine::RenderDetail
