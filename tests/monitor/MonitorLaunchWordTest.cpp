// The one-word launch file of the monitor.

#include "common/messaging/MonitorLaunchWord.h"

#include "support/SandboxFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using Action = MonitorLaunchWord::Action;

class MonitorLaunchWordTest : public SandboxFixture
{};

TEST_F(MonitorLaunchWordTest, EachWordIsActedOnOnceAndTheFileRemoved)
{
    const QString path = root() + "/.launch";
    // Only the exact, case-sensitive words map to their actions; an empty, unknown or lowercased
    // word falls back to OpenPreferences.
    const QList<QPair<QByteArray, Action>> words = {
        {"ViewExclude", Action::OpenExclusionPreferences},
        {"sendErrorReport", Action::SendErrorReport},
        {"DisablePreferencesNotification", Action::LockAndOpenPreferences},
        {"", Action::OpenPreferences},
        {"rm -rf ~", Action::OpenPreferences},  // never a command
        {"viewexclude", Action::OpenPreferences},
    };
    for (const auto &[word, action] : words) {
        // The word is rewritten each round, because every take removes the file.
        writeText(path, word);
        EXPECT_EQ(MonitorLaunchWord::take(path), action) << word.toStdString();
        EXPECT_FALSE(QFile::exists(path)) << word.toStdString();
    }
    // With no file left, take reports None instead of opening preferences.
    EXPECT_EQ(MonitorLaunchWord::take(path), Action::None);
}

}  // namespace
