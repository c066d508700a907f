#include "platform/OwnFile.h"

#include "platform/UniqueFd.h"

#include "support/AccessList.h"
#include "support/IsolatedRerun.h"
#include "support/OtherUser.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr uid_t kOtherUid = 65534;

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// The one rule of this user's own file, judged on what stands open at the name (a link
// itself included): only this user's regular file of one name passes, and a read refuses
// everything else for what it is.
TEST(OwnFileTest, OnlyThisUsersRegularFileOfOneNameIsOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString other = dir.filePath("other");
    ASSERT_TRUE(makeFile(other));
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> plant;
        OwnFile::Verdict verdict;
        OwnFile::Content::State read;
    } cases[] = {
        {"this user's file", makeFile, OwnFile::Verdict::Own, OwnFile::Content::State::Read},
        {"a second name of this user's file",
         [&](const QString &path) {
             return ::link(QFile::encodeName(other).constData(), QFile::encodeName(path)) == 0;
         },
         OwnFile::Verdict::SecondName, OwnFile::Content::State::Refused},
        {"a link to this user's file", [&](const QString &path) { return QFile::link(other, path); },
         OwnFile::Verdict::NotRegular, OwnFile::Content::State::Refused},
        {"a folder", [](const QString &path) { return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0; },
         OwnFile::Verdict::NotRegular, OwnFile::Content::State::Refused},
        {"a FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         OwnFile::Verdict::NotRegular, OwnFile::Content::State::Refused},
        // Root may give a file away, as CI runs; no one else can make another user's file.
        {"another user's file",
         [](const QString &path) {
             return ::geteuid() != 0 ||
                    (makeFile(path) && ::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherUid) == 0);
         },
         OwnFile::Verdict::Foreign, OwnFile::Content::State::Refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        ASSERT_TRUE(c.plant(path));
        if (c.verdict == OwnFile::Verdict::Foreign && ::geteuid() != 0)
            continue;
        const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        ASSERT_TRUE(fd.isValid());
        EXPECT_EQ(OwnFile::verdictOf(fd.get()), c.verdict);
        EXPECT_EQ(OwnFile::refusalOf(fd.get(), path).isEmpty(), c.verdict == OwnFile::Verdict::Own);
        const OwnFile::Content content = OwnFile::read(path, 1024);
        EXPECT_EQ(content.state, c.read) << content.reason.toStdString();
        EXPECT_TRUE(content.reason.isEmpty() || content.reason.startsWith(path)) << content.reason.toStdString();
    }
}

// The same rule of a folder, judged on what stands open at the name: this user's folder is its
// own, and a link to it, a file or another user's folder is not. Root and this user are the
// owners no other user can be.
TEST(OwnFileTest, OnlyThisUsersFolderIsOwnAndOnlyThisUserOrRootIsTrusted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("folder");
    const auto makeFolder = [](const QString &path) { return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0; };
    ASSERT_TRUE(makeFolder(folder));
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> plant;
        bool own;
    } cases[] = {
        {"this user's folder", makeFolder, true},
        {"a link to this user's folder", [&](const QString &path) { return QFile::link(folder, path); }, false},
        {"this user's file", makeFile, false},
        {"another user's folder",
         [&](const QString &path) {
             return ::geteuid() != 0 ||
                    (makeFolder(path) && ::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherUid) == 0);
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_'));
        ASSERT_TRUE(c.plant(path));
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            continue;  // another user's folder, which only root can make
        const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        ASSERT_TRUE(fd.isValid());
        EXPECT_EQ(OwnFile::isOwnFolder(fd.get()), c.own);
    }
    const auto ownedBy = [](uid_t owner) {
        struct stat status
        {};
        status.st_uid = owner;
        return status;
    };
    EXPECT_TRUE(OwnFile::hasTrustedOwner(ownedBy(::geteuid())));
    EXPECT_TRUE(OwnFile::hasTrustedOwner(ownedBy(0)));
    EXPECT_FALSE(OwnFile::hasTrustedOwner(ownedBy(kOtherUid)));
}

// Whether others may change what a folder holds: a write bit for group or others without the
// sticky bit, but for group write where the group is this user's own private one (umask 002).
TEST(OwnFileTest, OthersMayChangeAFolderTheyMayWriteThatIsNotSticky)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        mode_t mode;
        gid_t group;
        bool othersMayChange;
    } cases[] = {
        {0755, kOtherUid, false}, {0700, kOtherUid, false},   {0777, ::getegid(), true}, {0757, ::getegid(), true},
        {0775, kOtherUid, true},  {0775, ::getegid(), false}, {01777, kOtherUid, false}, {01770, kOtherUid, false},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.mode << " group " << std::dec << c.group);
        const QByteArray path = QFile::encodeName(dir.filePath(QString::number(++made)));
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        // Only root may give a folder a group it is not in, as CI runs.
        if (::chown(path.constData(), uid_t(-1), c.group) != 0 && ::geteuid() != 0)
            continue;
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        const UniqueFd fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat folder
        {};
        ASSERT_EQ(::fstat(fd.get(), &folder), 0);
        EXPECT_EQ(OwnFile::othersMayChange(fd.get(), folder), c.othersMayChange);
    }
}

// The user's own group is private only while no other account has it as its primary group: such an account
// writes where the group may. Tried with the machine's accounts replaced by a list of the test's own (in a
// mount namespace): the user alone in the group, then another account whose primary group it is.
TEST(OwnFileTest, AGroupAnotherAccountHasAsItsPrimaryGroupIsNotPrivate)
{
    const MountNamespace place = rerunInMountNamespace();
    ASSERT_NE(place, MountNamespace::CannotMount) << "the machine allows no mount namespace";
    if (place == MountNamespace::Parent)
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString accounts = dir.filePath("passwd");
    const QString groups = dir.filePath("group");
    const QByteArray me = QByteArray::number(::geteuid());
    const QByteArray myGroup = QByteArray::number(::getegid());
    const auto write = [](const QString &path, const QByteArray &text) {
        QFile file(path);  // rewritten in place: the bound file is this one
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write(accounts, "me:x:" + me + ":" + myGroup + "::/:/bin/sh\n"));
    ASSERT_TRUE(write(groups, "me:x:" + myGroup + ":\n"));
    for (const QString &bound : {accounts, groups})
        ASSERT_EQ(QProcess::execute("mount", {"--bind", bound, "/etc/" + QFileInfo(bound).fileName()}), 0);
    const QByteArray folderPath = QFile::encodeName(dir.filePath("shared"));
    ASSERT_EQ(::mkdir(folderPath.constData(), 0700), 0);
    ASSERT_EQ(::chmod(folderPath.constData(), 0775), 0);
    const UniqueFd fd(::open(folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folder
    {};
    ASSERT_EQ(::fstat(fd.get(), &folder), 0);
    ASSERT_EQ(folder.st_gid, ::getegid());
    EXPECT_FALSE(OwnFile::othersMayChange(fd.get(), folder)) << "the user alone in the group";

    ASSERT_TRUE(write(accounts, "me:x:" + me + ":" + myGroup + "::/:/bin/sh\nbob:x:4243:" + myGroup +
                                    "::/nonexistent:/usr/sbin/nologin\n"));
    EXPECT_TRUE(OwnFile::othersMayChange(fd.get(), folder)) << "bob's primary group";
}

// A folder of the user's that an access list shares with another user is not the user's alone
// where an entry lets that user write (within the list's mask, which chmod sets), whatever its
// mode bits show: the verdict is what the other user can do, tried as that user.
TEST(OwnFileTest, AFolderAnAccessListLetsAnotherUserWriteInIsNotTheUsersAlone)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    OtherUser::openPathTo(dir.path());
    const QString other = QString::number(OtherUser::kUid);
    const struct
    {
        const char *name;
        QString list;  // the folder's access list; "" leaves it a plain 0700 folder
        bool othersMayChange;
    } cases[] = {
        {"a plain 0700 folder", {}, false},
        {"shared with a user who may write", "u::rwx,u:" + other + ":rwx,g::---,m::rwx,o::---", true},
        {"shared with a user who may read", "u::rwx,u:" + other + ":r-x,g::---,m::r-x,o::---", false},
        {"shared with that user's group", "u::rwx,g::---,g:" + other + ":rwx,m::rwx,o::---", true},
        {"a write entry the mask takes back", "u::rwx,u:" + other + ":rwx,g::---,m::r-x,o::---", false},
        {"an entry for this user alone", "u::rwx,u:" + QString::number(::geteuid()) + ":rwx,g::---,m::rwx,o::---",
         false},
    };
    int made = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::number(++made));
        const QByteArray native = QFile::encodeName(path);
        ASSERT_EQ(::mkdir(native.constData(), 0700), 0);
        const QString listError = c.list.isEmpty() ? QString() : AccessList::set(path, c.list);
        ASSERT_TRUE(listError.isEmpty()) << qPrintable(listError);
        const bool otherWrote = OtherUser::run({"touch", path + "/planted"}) == 0;
        ASSERT_EQ(otherWrote, c.othersMayChange) << "the other user's own try";
        const UniqueFd fd(::open(native.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat folder
        {};
        ASSERT_EQ(::fstat(fd.get(), &folder), 0);
        EXPECT_EQ(OwnFile::othersMayChange(fd.get(), folder), c.othersMayChange)
            << "mode " << std::oct << (folder.st_mode & 07777);
    }
}

}  // namespace
