/*
 * A single sandbox for the process, built on the first call to instance(), points each of the
 * program's root variables at its own folder under one temporary directory. Only then does it make
 * the ProgramContext and log the fuzz user in, so the context is created after every root already
 * points into the sandbox.
 */
#include "fuzz/FuzzSandbox.h"

#include "common/context/ProgramContext.h"
#include "common/files/TXSupportFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FuzzSandbox &FuzzSandbox::instance()
{
    static FuzzSandbox sandbox;
    return sandbox;
}

FuzzSandbox::FuzzSandbox()
{
    const QString base = mFolder.path();
    const struct
    {
        const char *name;
        const char *below;
    } roots[] = {{"HOME", "/home"},
                 {"XDG_DATA_HOME", "/home/.local/share"},
                 {"XDG_CONFIG_HOME", "/home/.config"},
                 {"XDG_CACHE_HOME", "/home/.cache"},
                 {"XDG_RUNTIME_DIR", "/runtime"},
                 {"TX_SUPPORT_ROOT", "/support"},
                 {"TX_VOLUMES_ROOT", "/volumes"}};
    // Each folder is made before its variable is set, so no variable ever names a folder that does
    // not exist.
    for (const auto &root : roots) {
        QDir().mkpath(base + root.below);
        qputenv(root.name, (base + root.below).toUtf8());
    }
    // Narrows the runtime folder to owner read, write and execute (0700), the access the XDG
    // runtime directory is expected to have.
    QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    mContext = std::make_unique<ProgramContext>();
    logInToCurrentContext();
}

void FuzzSandbox::logInToCurrentContext() { TXSupportFileManager::txFileManager().setTarnixUserName(kUserName); }

FuzzSandbox::~FuzzSandbox() = default;

QByteArray FuzzSandbox::placed(const QByteArray &bytes) const
{
    // Works on a copy, so the caller's bytes stay as they were; every occurrence of the
    // placeholder is replaced, not just the first.
    return QByteArray(bytes).replace("${SANDBOX}", root().toUtf8());
}

bool FuzzSandbox::put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The result of mkpath is not checked: a folder that could not be made shows up here as a
    // failed open. A short write also gives false.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
