#include "common/backupset/BackupSetFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const QByteArray kList = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                         "<string>/home/ann/Documents</string></array></plist>\n";

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A set file is read from the very descriptor it was judged on, by the one rule of this user's
// own file: a link, or a second name someone else may hold, is never read as the user's selection.
TEST(SelectionListTest, ASetFileThatIsNotTheUsersOwnFileOfOneNameIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString elsewhere = dir.filePath("elsewhere.plist");
    ASSERT_TRUE(write(elsewhere, kList));
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> plant;
        QString reason;  // how the refusal names the set file (%1); "" when the set is read
    } cases[] = {
        {"this user's own file", [](const QString &path) { return write(path, kList); }, {}},
        {"a link to a list", [&](const QString &path) { return QFile::link(elsewhere, path); },
         "a link stands in the place of %1"},
        {"a second name of a list",
         [&](const QString &path) {
             return ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()) == 0;
         },
         "%1 has another name as well"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString setFile = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        ASSERT_TRUE(c.plant(setFile));
        QString refusal;
        const auto selection = BackupSetFiles::readSelection(setFile, dir.filePath("no-list"), &refusal);
        if (c.reason.isEmpty()) {
            ASSERT_TRUE(selection) << refusal.toStdString();
            EXPECT_EQ(selection->paths, QStringList{"/home/ann/Documents"});
        } else {
            EXPECT_FALSE(selection);
            EXPECT_TRUE(refusal.contains(c.reason.arg(setFile))) << refusal.toStdString();
        }
    }
}

}  // namespace
