#pragma once
// OpenAL buffers of the clips played, made on first play and kept while the clip lives. Private to the
// audio folder. Main thread only; an output must be open.
#include "engine/assets/AudioClip.h"

namespace Engine::AudioInternal {

unsigned BufferFor(const AudioClip& clip);
// Deletes the buffers of destroyed clips that no source holds any more.
void PruneBuffers();
// Forgets every buffer (the output closed and took them with it).
void ForgetBuffers();

}  // namespace Engine::AudioInternal
