#include "platform/ShellWord.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A path, quoted, reads back in a POSIX shell as exactly that path, whatever it holds; a plain one
// is shown as it stands.
TEST(ShellWordTest, AQuotedPathIsOneWordOfExactlyThatPathInAShell)
{
    const QString paths[] = {
        "/media/ann/Backup",
        "/media/ann/My Drive/a b",
        "/tmp/it's",
        "/tmp/'",
        "/tmp/$(touch x)`id`;rm -rf ~ *",
        "/tmp/tab\tnew\nline \"q\" \\ ~ & | < > ! #",
        "/tmp/é ü",
        "",
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString word = ShellWord::quoted(path);
        QProcess shell;
        shell.start("sh", {"-c", "printf '%s|' " + word});
        ASSERT_TRUE(shell.waitForFinished());
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), path + '|') << word.toStdString();
    }
    EXPECT_EQ(ShellWord::quoted("/media/ann/Backup"), "/media/ann/Backup");
    EXPECT_EQ(ShellWord::quoted("/tmp/it's"), R"('/tmp/it'\''s')");
}

}  // namespace
