#pragma once
// The shaders every scene can name without a bundle: "Unlit/Color", "Unlit/Texture", "Sprites/Default",
// "Particles/Default", "UI/Default", "UI/Text", "Hidden/BlitCopy" and the three-pass "Hidden/Blur"
// (0: downsample, 1: horizontal blur, 2: vertical blur). RenderPipeline::Install registers them.
//
// What they share, and what a bundle's shaders can use too: attributes a_position, a_normal, a_uv, a_color;
// matrices u_ObjectToWorld and u_MatrixVP; for a sampler X, X_TexelSize = (1/width, 1/height, width,
// height); the globals _Time (seconds, then sin, cos and frame delta), _ScreenParams (width, height, 1/width,
// 1/height), _AmbientColor, _FogColor and _FogDensity.
namespace Engine::BuiltinShaders {

void Register();

}  // namespace Engine::BuiltinShaders
