#pragma once
// The one background thread that opens bundle files and decodes assets for the asynchronous loads. Jobs run
// in the order posted. A job must only touch data it owns or shares through its own locks: results are
// taken on the main thread by whoever polls the request; after each job the main thread is woken
// (engine/MainThreadWake.h), so a result can be taken between frames. The thread starts with the first job
// and is joined at process exit after the queued jobs have run. After a job it keeps looking for the next one
// for 100 microseconds before it sleeps, so that a burst of jobs does not pay for waking it each time.
#include <functional>

namespace Engine::BackgroundWorker {

void Post(std::function<void()> job);

}  // namespace Engine::BackgroundWorker
