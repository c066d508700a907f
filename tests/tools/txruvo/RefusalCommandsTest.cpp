#include "txruvo/drive/DriveRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat status
    {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// What a folder holds, each entry with its mode: what a command may have touched.
QStringList entriesOf(const QString &folder)
{
    QStringList entries;
    for (const QString &name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries << name + ' ' + QString::number(modeOf(folder + '/' + name), 8);
    return entries;
}

// The commands a text offers in parentheses ("(rm …)", "(mv … …)", "(chmod … …)"), each ending at the
// first ")" outside single quotes and escapes.
QStringList offeredCommands(const QString &text)
{
    static const QRegularExpression kStart(R"(\((?=(?:rm|mv|chmod) ))");
    QStringList commands;
    for (QRegularExpressionMatchIterator it = kStart.globalMatch(text); it.hasNext();) {
        const qsizetype from = it.next().capturedEnd();
        bool quoted = false;
        for (qsizetype at = from; at < text.size(); ++at) {
            if (text.at(at) == u'\\' && !quoted)
                ++at;  // an escaped character: "\'" between two quoted parts
            else if (text.at(at) == u'\'')
                quoted = !quoted;
            else if (text.at(at) == u')' && !quoted) {
                commands << text.mid(from, at - from);
                break;
            }
        }
    }
    return commands;
}

// Every command a refusal offers ("(rm …)", "(mv … …)", "(chmod … …)"), pasted into a shell as it
// stands, acts on the path it names alone, though that path holds spaces, a quote and the shell's
// own signs: nothing else in the folder, where a word of the path split apart would land, changes.
TEST(RefusalCommandsTest, AnOfferedCommandPastedIntoAShellActsOnItsPathAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString odd = dir.filePath("it's a $(touch pwned) x");
    const QStringList decoys{"it", "s", "a", "x", "it's", "$(touch"};
    const struct
    {
        const char *name;
        DriveRefusal refusal;
        bool folder;                   // a folder stands at the odd path, not a file
        std::function<void()> expect;  // what the commands did to it
    } cases[] = {
        {"a file where a folder belongs", DriveRefusal::ofNonFolder("restored", odd, "a file", "another user's", "you"),
         false, [&] { EXPECT_FALSE(QFileInfo::exists(odd)); }},
        {"a file at the item's name", DriveRefusal::ofStanding("restored", odd, "a file", "yours", "you", false), false,
         [&] { EXPECT_FALSE(QFileInfo::exists(odd)); }},
        {"a folder at the item's name", DriveRefusal::ofStanding("restored", odd, "a folder", "yours", "you", true),
         true, [&] { EXPECT_TRUE(QFileInfo(odd + ".aside").isDir()); }},
        {"a damaged folder marker", DriveRefusal::ofDamagedMarker("stored", odd, "a file", "you"), false,
         [&] { EXPECT_TRUE(QFileInfo(odd + ".damaged").isFile()); }},
        {"a folder others may change", DriveRefusal::ofOpenFolder("restored", odd, "ann", 0777, true, true), true,
         [&] { EXPECT_EQ(modeOf(odd), mode_t(01755)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(dir.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir.path()));
        for (const QString &decoy : decoys)
            ASSERT_TRUE(QDir().mkpath(dir.filePath(decoy)));
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(odd));
            ASSERT_EQ(::chmod(QFile::encodeName(odd).constData(), 0777), 0);
        } else {
            QFile file(odd);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QStringList untouched = entriesOf(dir.path()).filter(QRegularExpression("^(?!it's a )"));
        const QString reason = c.refusal.reasonFor("/item");
        const QStringList commands = offeredCommands(reason);
        EXPECT_FALSE(commands.isEmpty()) << reason.toStdString();
        for (const QString &command : commands) {
            QProcess shell;
            shell.setWorkingDirectory(dir.path());
            shell.start("sh", {"-c", command});
            ASSERT_TRUE(shell.waitForFinished());
            EXPECT_EQ(shell.exitCode(), 0) << command.toStdString() << ": " << shell.readAllStandardError().constData();
        }
        c.expect();
        EXPECT_EQ(entriesOf(dir.path()).filter(QRegularExpression("^(?!it's a )")), untouched) << reason.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("pwned")));
    }
}

// A folder of root's others may change is one the user cannot close: the refusal says an
// administrator may; the user's own is the user's to close. On a drive that keeps no modes no chmod
// closes it: only its mount can.
TEST(RefusalCommandsTest, AFolderTheUserCannotChangeIsLeftToAnAdministrator)
{
    const QString root =
        DriveRefusal::ofOpenFolder("restored", "/srv/x", "root, user id 0", 0777, false, true).reasonFor("/a");
    EXPECT_TRUE(root.contains("not sticky): an administrator may close it to them (chmod go-w /srv/x)"))
        << root.toStdString();
    const QString own =
        DriveRefusal::ofOpenFolder("restored", "/srv/x", "ann, user id 1000", 0777, true, true).reasonFor("/a");
    EXPECT_TRUE(own.contains("not sticky): close it to them (chmod go-w /srv/x)")) << own.toStdString();
    const QString noModes =
        DriveRefusal::ofOpenFolder("restored", "/srv/x", "ann, user id 1000", 0777, true, false).reasonFor("/a");
    EXPECT_FALSE(noModes.contains("(chmod")) << noModes.toStdString();
    EXPECT_TRUE(noModes.contains(QStringLiteral("the drive keeps no modes, so chmod changes nothing there): an "
                                                "administrator may mount the drive for you alone (with the options "
                                                "uid=%1,umask=077)")
                                     .arg(::geteuid())))
        << noModes.toStdString();
}

}  // namespace
