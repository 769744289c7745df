#pragma once
// The OpenGL ES 3.0 API, for the render folder's own sources only: nothing outside the renderer sees GL.
#include <cstddef>
#include <cstdint>

#include <GLES3/gl3.h>

namespace Engine::RenderDetail {

// GL takes offsets into the bound buffer as pointers; this is the one place that turns one into the other.
inline const void* BufferOffset(std::size_t bytes) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
}

}  // namespace Engine::RenderDetail
