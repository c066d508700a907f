/*
 * Every command needs a selected job; Stop also needs that job to be running.
 */
#include "monitor/editor/ScheduleMenuRules.h"

namespace ScheduleMenuRules {

bool isEnabled(Command command, bool jobSelected, bool selectedJobRuns)
{
    return jobSelected && (command != Command::Stop || selectedJobRuns);
}

}  // namespace ScheduleMenuRules
