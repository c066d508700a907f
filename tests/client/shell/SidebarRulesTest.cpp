/*
 * Checks the sidebar's pure rules: the space-used label built from a folder-size run's output,
 * when the backup and sync mode may be toggled, and which scheduler status line re-enables jobs.
 */
#include "client/shell/sidebar/SidebarRules.h"

#include <gtest/gtest.h>

TEST(SidebarRules, SpaceUsedLabelFromTheFolderSizeRun)
{
    struct Case
    {
        QVariantMap output;
        std::optional<QString> label;
    };
    // A negative size gives no label. With a FileCount the size is in bytes, so 2048 gives "2 KB".
    // Without one it is in kilobytes, so 2048 gives "2 MB".
    const Case cases[] = {
        {{{"fileSize", "-1"}}, std::nullopt},
        {{{"fileSize", "-2"}, {"FileCount", "3"}}, std::nullopt},
        {{{"fileSize", "2048"}, {"FileCount", "3"}}, QString("Space used on your device: 2 KB")},
        {{{"fileSize", "2048"}}, QString("Space used on your device: 2 MB")},  // kB without a file count
        {{{"fileSize", "0"}, {"FileCount", "0"}}, QString("Space used on your device: 0 B")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SidebarRules::spaceUsedText(c.output), c.label)
            << c.output.value("fileSize").toString().toStdString();
}

TEST(SidebarRules, ModeSwitchWaitsForEveryRunningOperation)
{
    EXPECT_TRUE(SidebarRules::mayToggleMode({}));
    // Each running operation is set on its own, so any single one is shown to block the mode
    // switch.
    EXPECT_FALSE(SidebarRules::mayToggleMode({.backupRunning = true}));
    EXPECT_FALSE(SidebarRules::mayToggleMode({.restoreRunning = true}));
    EXPECT_FALSE(SidebarRules::mayToggleMode({.reIndexRunning = true}));
    EXPECT_FALSE(SidebarRules::mayToggleMode({.searchRunning = true}));
    // The status line must match exactly: a trailing space or a change of case is not accepted.
    EXPECT_TRUE(SidebarRules::schedulerLineEnablesJobs("Status : Disabled"));
    EXPECT_FALSE(SidebarRules::schedulerLineEnablesJobs("Status : Disabled "));
    EXPECT_FALSE(SidebarRules::schedulerLineEnablesJobs("status : disabled"));
}
