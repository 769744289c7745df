#pragma once
// The SDL2 window of RenderMode::Window: opening it with a GLES 3.0 context, showing the screen target,
// and turning its events into the engine's input. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/detail/GpuContext.h"

namespace Engine::RenderDetail {

// Throws Engine::Error when SDL cannot open a window (no display) or give a GLES 3.0 context.
void OpenWindow(GpuContext& context, const GraphicsOptions& options);
void ResizeWindow(GpuContext& context, int width, int height);
void CloseWindow(GpuContext& context);
// Copies the screen target into the window and swaps.
void PresentWindow(GpuContext& context);
// Copies the screen target into the window's back buffer and reads that back (bottom row first, RGBA).
void ReadWindowPixels(GpuContext& context, std::vector<std::uint8_t>& rgba, int& width, int& height);
// Mouse, touch and quit events since the last call go to InputFeed and Application::Quit.
void PumpWindowEvents(GpuContext& context);

}  // namespace Engine::RenderDetail
