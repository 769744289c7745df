#pragma once
// Wavefront .obj text to the engine's mesh payload: positions (v), texture coordinates (vt), normals (vn)
// and polygons (f, fanned into triangles; corners as v, v/vt, v//vn or v/vt/vn, negative indices counting
// back from the end). Every `usemtl` line starts a new sub-mesh (the renderer's materials go by sub-mesh
// index). .obj files are right-handed; the engine is left-handed, so z is negated, which keeps a face's
// winding as its viewer sees it. Throws std::runtime_error with the line number on bad input.
#include <string_view>

#include "engine/assets/AssetPayloads.h"

namespace Engine::Import {

Engine::AssetPayloads::MeshData ImportObj(std::string_view text);

}  // namespace Engine::Import
