#pragma once
// The OpenGL ES 3.0 API, for the render folder's own sources only: nothing outside the renderer sees GL.
#include <GLES3/gl3.h>
