/*
 * Holds the sources of the built-in shaders as text and hands them to Shader under their names.
 * Each source is made of directive lines starting with #, shared uniform declarations, and a
 * vertex and a fragment section for each pass. The tinted, blit and blur shaders are glued
 * together from fragments, so the order of the pieces matters: shared uniforms first, then #pass,
 * the pass state, the vertex section and the fragment section.
 */
#include "engine/render/BuiltinShaders.h"

#include "engine/assets/Shader.h"

namespace Engine::BuiltinShaders {

namespace {

constexpr const char* kUnlitColor = R"(#default _Color 1 1 1 1
uniform vec4 _Color;
#pass
#vertex
in vec3 a_position;
uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;
void main() { gl_Position = u_MatrixVP * u_ObjectToWorld * vec4(a_position, 1.0); }
#fragment
out vec4 fragColor;
void main() { fragColor = _Color; }
)";

constexpr const char* kUnlitTexture = R"(#default _Color 1 1 1 1
uniform vec4 _Color;
uniform sampler2D _MainTex;
#pass
#vertex
in vec3 a_position;
in vec2 a_uv;
uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = u_MatrixVP * u_ObjectToWorld * vec4(a_position, 1.0);
}
#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
)";

// Vertex colours times texture, alpha-blended; shared by sprites, particles and UI.
constexpr const char* kTintedVertex = R"(#vertex
in vec3 a_position;
in vec2 a_uv;
in vec4 a_color;
uniform mat4 u_ObjectToWorld;
uniform mat4 u_MatrixVP;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color * _Color;
  gl_Position = u_MatrixVP * u_ObjectToWorld * vec4(a_position, 1.0);
}
)";

// Stands before the #pass line that Tinted adds. kTintedVertex reads _Color and the fragment
// sections read _MainTex without declaring them, so both rely on this header.
constexpr const char* kTintedHeader = R"(#queue 3000
#default _Color 1 1 1 1
uniform vec4 _Color;
uniform sampler2D _MainTex;
)";

constexpr const char* kTintedFragment = R"(#fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
)";

// UI graphics drop the fragments they do not cover, so a mask writes the stencil in its graphic's shape.
constexpr const char* kUiFragment = R"(#fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() {
  vec4 color = texture(_MainTex, v_uv) * v_color;
  if (color.a < 0.001) discard;
  fragColor = color;
}
)";

// Takes only alpha from the texture and the colour from the vertices, so the texture's own rgb
// never shows.
constexpr const char* kTextFragment = R"(#fragment
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = vec4(v_color.rgb, v_color.a * texture(_MainTex, v_uv).a); }
)";

// Has no object matrix: positions go through u_MatrixVP alone, so the quad must already be in the
// space that matrix expects.
constexpr const char* kBlitVertex = R"(#vertex
in vec3 a_position;
in vec2 a_uv;
uniform mat4 u_MatrixVP;
out vec2 v_uv;
void main() {
  v_uv = a_uv;
  gl_Position = u_MatrixVP * vec4(a_position, 1.0);
}
)";

// Contains its own #pass line, unlike kBlurHeader, whose passes each get one in Register.
constexpr const char* kBlitCopy = R"(uniform sampler2D _MainTex;
#pass
#ztest off
#zwrite off
#cull off
)";

constexpr const char* kBlitCopyFragment = R"(#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv); }
)";

constexpr const char* kBlurHeader = R"(uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
)";

constexpr const char* kBlurPassState = R"(#ztest off
#zwrite off
#cull off
)";

// Four bilinear taps at the texel corners average a 4x4 block.
constexpr const char* kDownsample = R"(#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 d = _MainTex_TexelSize.xy;
  fragColor = 0.25 * (texture(_MainTex, v_uv + vec2(-d.x, -d.y)) + texture(_MainTex, v_uv + vec2(d.x, -d.y)) +
                      texture(_MainTex, v_uv + vec2(-d.x, d.y)) + texture(_MainTex, v_uv + vec2(d.x, d.y)));
}
)";

// One direction of a separable blur; `direction` is pasted in as a GLSL vec2 expression that picks
// the axis. The offsets fall between texels, so with linear filtering each outer fetch blends two
// of them and five fetches cover nine texels. The weights add up to one, 0.2270270 + 2 *
// (0.3162162 + 0.0702703), which keeps the brightness unchanged.
std::string GaussianPass(const char* direction) {
  return std::string(R"(#fragment
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec2 step = _MainTex_TexelSize.xy * )") +
         direction + R"(;
  fragColor = texture(_MainTex, v_uv) * 0.2270270 +
              (texture(_MainTex, v_uv + step * 1.3846154) + texture(_MainTex, v_uv - step * 1.3846154)) * 0.3162162 +
              (texture(_MainTex, v_uv + step * 3.2307692) + texture(_MainTex, v_uv - step * 3.2307692)) * 0.0702703;
}
)";
}

// The state lines must follow #pass and come before #vertex, and each must end in a newline
// because the pieces are joined without separators.
std::string Tinted(const char* state, const char* fragment) {
  return std::string(kTintedHeader) + "#pass\n" + state + kTintedVertex + fragment;
}

}  // namespace

void Register() {
  Shader::RegisterBuiltin("Unlit/Color", kUnlitColor);
  Shader::RegisterBuiltin("Unlit/Texture", kUnlitTexture);
  constexpr const char* kSpriteState = "#blend SrcAlpha OneMinusSrcAlpha\n#zwrite off\n#cull off\n";
  // Differs from the sprite state by switching the depth test off, so UI is not hidden by depth
  // already in the target.
  constexpr const char* kUiState = "#blend SrcAlpha OneMinusSrcAlpha\n#ztest off\n#zwrite off\n#cull off\n";
  Shader::RegisterBuiltin("Sprites/Default", Tinted(kSpriteState, kTintedFragment));
  Shader::RegisterBuiltin("Particles/Default", Tinted(kSpriteState, kTintedFragment));
  Shader::RegisterBuiltin("UI/Default", Tinted(kUiState, kUiFragment));
  Shader::RegisterBuiltin("UI/Text", Tinted(kUiState, kTextFragment));
  Shader::RegisterBuiltin("Hidden/BlitCopy", std::string(kBlitCopy) + kBlitVertex + kBlitCopyFragment);
  // Repeated before each of the three fragments; the order of joining fixes the pass numbers 0, 1
  // and 2.
  const std::string pass = std::string("#pass\n") + kBlurPassState + kBlitVertex;
  Shader::RegisterBuiltin("Hidden/Blur", std::string(kBlurHeader) + pass + kDownsample + pass +
                                             GaussianPass("vec2(1.0, 0.0)") + pass +
                                             GaussianPass("vec2(0.0, 1.0)"));
}

}  // namespace Engine::BuiltinShaders
