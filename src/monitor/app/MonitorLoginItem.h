#pragma once

// The monitor's entry among the user's login items.
namespace MonitorLoginItem {

// The monitor starts at every login from its first start on; an entry the user
// changed or switched off is theirs and stays as it is. The uninstaller removes it.
void addAtFirstStart();

}  // namespace MonitorLoginItem
