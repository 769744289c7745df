#pragma once
// The text of a shader asset: GLSL ES passes, each with its render state, in one file.
//
//   #queue 3000                      optional render queue (default 2000; 3000 and up draw as transparent)
//   #default _Color 1 1 1 1          a uniform's value when neither the material nor a global sets it
//                                    (one to four numbers; before the first #pass)
//   ...                              lines before the first #pass are shared by every stage of every pass
//   #pass Name                       starts a pass (the name is optional)
//   #blend SrcAlpha OneMinusSrcAlpha | #blend off        (default off)
//   #ztest LEqual | Less | Equal | GEqual | Greater | NotEqual | Always | Never | off   (default LEqual)
//   #zwrite on | off                 (default on)
//   #cull back | front | off         (default back)
//   #vertex                          the vertex stage follows, up to #fragment
//   #fragment                        the fragment stage follows, up to the next #pass or the end
//
// A stage without its own #version line gets "#version 300 es" and high float precision in front.
// Parsing is pure; any thread.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class BlendFactor {
  Zero,
  One,
  SrcColor,
  OneMinusSrcColor,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstColor,
  OneMinusDstColor,
  DstAlpha,
  OneMinusDstAlpha
};
enum class CompareFunction { Never, Less, Equal, LEqual, Greater, NotEqual, GEqual, Always, Disabled };
enum class CullMode { Off, Front, Back };

struct ShaderPass {
  std::string name;
  bool blend = false;
  BlendFactor blendSrc = BlendFactor::One;
  BlendFactor blendDst = BlendFactor::Zero;
  CompareFunction zTest = CompareFunction::LEqual;
  bool zWrite = true;
  CullMode cull = CullMode::Back;
  std::string vertex;    // complete GLSL ES source
  std::string fragment;  // complete GLSL ES source
};

struct ShaderDefault {
  std::string name;
  std::array<float, 4> value{0.0f, 0.0f, 0.0f, 0.0f};
};

struct ShaderProgramSource {
  int renderQueue = 2000;
  std::vector<ShaderDefault> defaults;
  std::vector<ShaderPass> passes;
};

struct ShaderParseResult {
  std::optional<ShaderProgramSource> value;
  std::string error;  // "line N: ..." when value is none
};

ShaderParseResult ParseShaderSource(std::string_view text);

}  // namespace Engine
