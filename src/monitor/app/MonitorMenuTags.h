#pragma once

// The status menu's items that code finds by tag.
namespace MonitorMenuTags {

inline constexpr int kSchedulerSubmenu = 2013;
inline constexpr int kDisableAllSchedules = 9142013;
inline constexpr int kPauseResume = 9122013;
inline constexpr int kStopScheduledJob = 9132013;

// The account's web pages (first brand), hidden for the Business and Personal plans.
inline constexpr int kReferral = 100;
inline constexpr int kUpgrade = 101;
inline constexpr int kAccountHome = 102;

// The two switches, shown with a check mark while on.
inline constexpr int kRemoteManagement = 310;
inline constexpr int kContinuousProtection = 320;
// Where the continuous-protection item goes when the daemon adds it (first brand).
inline constexpr int kContinuousProtectionIndex = 5;

}  // namespace MonitorMenuTags
