#pragma once

#include "uninstaller/removal/UninstallStep.h"

#include <QList>

// The removal steps of the running brand, in order: the client and the
// monitor are stopped (and the daemon, with the last brand), the installed
// programs, the machine's and the user's folders of the brand, its preference,
// receipt and launcher files removed, the engine stopped (with the last
// brand), the login items removed, then the login and status files. Programs
// are known by the paths of their executables. Every path comes from the
// brand's texts; a key without a value, or a path that is not safe to remove,
// makes a refused step.
namespace UninstallPlan {

// Steps that advance the progress bar, each by this much.
constexpr double kProgressStep = 8.0;

QList<UninstallStep> forRunningBrand();

}  // namespace UninstallPlan
