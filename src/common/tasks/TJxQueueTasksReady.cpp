/*
 * Ends finished tasks taken from the queue, through DoReady in a normal drain or DropHandBack at
 * program end.
 */
#include "common/tasks/TJxQueueTasksReady.h"

#include "common/tasks/TJxCustomTask.h"

namespace kelvara {

void TJxQueueTasksReady::ProcessItem(void *item)
{
    static_cast<TJxCustomTask *>(item)->DoReady();
}

void TJxQueueTasksReady::DropAll() noexcept
{
    while (void *item = PopFirst()) {
        static_cast<TJxCustomTask *>(item)->DropHandBack();
    }
}

} // namespace kelvara
