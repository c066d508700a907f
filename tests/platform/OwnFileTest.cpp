#include "platform/OwnFile.h"

#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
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
    const struct
    {
        mode_t mode;
        gid_t group;
        bool othersMayChange;
    } cases[] = {
        {0755, kOtherUid, false}, {0700, kOtherUid, false},   {0777, ::getegid(), true}, {0757, ::getegid(), true},
        {0775, kOtherUid, true},  {0775, ::getegid(), false}, {01777, kOtherUid, false}, {01770, kOtherUid, false},
    };
    for (const auto &c : cases) {
        struct stat folder
        {};
        folder.st_mode = S_IFDIR | c.mode;
        folder.st_uid = ::geteuid();
        folder.st_gid = c.group;
        EXPECT_EQ(OwnFile::othersMayChange(folder), c.othersMayChange) << std::oct << c.mode << " group " << c.group;
    }
}

}  // namespace
