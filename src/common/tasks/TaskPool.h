#pragma once

#include <cstdint>

namespace kelvara {

class TJxQueueTasksReady;
class TJxTaskScheduler;
class TJxThreadPool;
class TMessageLoop;

// The program's one task pool: the thread pool, the scheduler and the ready queue, and the
// debug log's poster, which the main thread's loop `loop` drains. `threadCount` is the most
// threads that run at once; 0 takes the number of processors. Main thread, once.
void StartTaskPool(TMessageLoop &loop, std::int32_t threadCount = 0);
// Program end, main thread: cancels every waiting and running task, waits for every pool
// thread to end (no longer than the slowest cancellation point), ends the hand-backs still
// queued without OnReady, and frees the objects in reverse order. Tasks started afterwards
// end at once as cancelled runs.
void StopTaskPool() noexcept;

// The pool's parts while it runs; nullptr before StartTaskPool and after StopTaskPool.
TJxThreadPool *TaskPool() noexcept;
TJxTaskScheduler *TaskScheduler() noexcept;
TJxQueueTasksReady *TasksReadyQueue() noexcept;

} // namespace kelvara
