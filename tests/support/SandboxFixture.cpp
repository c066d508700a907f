/*
 * Redirects the program's root environment variables into a per-test temporary folder in SetUp and
 * puts them back in TearDown. A fresh ProgramContext is created only after every variable points
 * into the sandbox, and it is destroyed before they are restored. Static helpers write, read and
 * empty files and folders for tests.
 */
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char *const kRootVariables[] = {"HOME",
                                      "XDG_DATA_HOME",
                                      "XDG_CONFIG_HOME",
                                      "XDG_CACHE_HOME",
                                      "XDG_RUNTIME_DIR",
                                      "TX_SUPPORT_ROOT",
                                      "TX_VOLUMES_ROOT",
                                      "TX_PLAIN_FOLDER_VOLUMES",
                                      "TX_BRAND"};
}

void SandboxFixture::SetUp()
{
    // Without the temporary folder the test stops here, before any variable is saved or changed,
    // so TearDown has nothing to restore.
    ASSERT_TRUE(mDir.isValid());
    for (const char *name : kRootVariables)
        mSaved.append({name, qgetenv(name)});
    const QString base = mDir.path();
    qputenv("HOME", (base + "/home").toUtf8());
    qputenv("XDG_DATA_HOME", (base + "/home/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + "/home/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (base + "/home/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (base + "/runtime").toUtf8());
    qputenv("TX_SUPPORT_ROOT", (base + "/support").toUtf8());
    qputenv("TX_VOLUMES_ROOT", (base + "/volumes").toUtf8());
    // The sandbox's drives are folders, not mounts.
    qputenv("TX_PLAIN_FOLDER_VOLUMES", "1");
    // Saved above but left unset, so no brand from the calling environment reaches the test.
    qunsetenv("TX_BRAND");
    for (const char *folder : {"/home", "/runtime", "/support", "/volumes"})
        QDir().mkpath(base + folder);
    // Owner-only access, 0700, for the runtime folder.
    QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    mContext = std::make_unique<ProgramContext>();
}

void SandboxFixture::TearDown()
{
    // Destroyed before the variables are restored, the reverse of the order in SetUp.
    mContext.reset();
    for (const auto &[name, value] : mSaved) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

void SandboxFixture::writeText(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray SandboxFixture::readText(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool SandboxFixture::emptyFolder(const QString &folder)
{
    // A relative path returns false before anything is removed.
    if (!QDir::isAbsolutePath(folder))
        return false;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!(entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                  : QFile::remove(entry.filePath())))
            return false;
    return true;
}
