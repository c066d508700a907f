#pragma once

// Which commands of the schedule window's menu take a click.
//   no job selected        -> none
//   a job that does not run (also one a daemon that is gone left In progress)
//                          -> every command but Stop
//   a job that runs        -> every command
namespace ScheduleMenuRules {

enum class Command
{
    Edit,
    Immediate,
    Refresh,
    Stop,
    Delete
};

bool isEnabled(Command command, bool jobSelected, bool selectedJobRuns);

}  // namespace ScheduleMenuRules
