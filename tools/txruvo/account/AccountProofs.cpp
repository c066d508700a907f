#include "txruvo/account/AccountProofs.h"

#include "platform/OwnFile.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kSecretName = "secret";
constexpr qsizetype kSecretBytes = 32;

}  // namespace

QString AccountProofs::defaultFolder()
{
    return PrivateFolder::runtimeRoot() + QStringLiteral("/txruvo-account-proofs");
}

AccountProofs::AccountProofs(const QString &folder)
    : mPath(folder)
{}

bool AccountProofs::holds(const QString &hash, const QString &value)
{
    if (!open())
        return false;
    // This user's regular file of one name: a second name would be a link another user made to it.
    const UniqueFd proof(::openat(mFolder.get(), proofName(hash, value).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    return proof.isValid() && OwnFile::isOwn(proof.get());
}

void AccountProofs::keep(const QString &hash, const QString &value)
{
    if (!open())
        return;
    // The file is the proof whole as soon as it is named; one already there is the same proof.
    const UniqueFd made(::openat(mFolder.get(), proofName(hash, value).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool AccountProofs::open()
{
    if (mTried)
        return !mSecret.isEmpty();
    mTried = true;
    if (!openFolder())
        return false;
    // Two engines may make the secret at once: the one that names it first wins, the other reads it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (readSecret())
            return true;
        if (makeSecret())
            return true;
    }
    return false;
}

bool AccountProofs::openFolder()
{
    if (!PrivateFolder::ensure(mPath))
        return false;
    mFolder.reset(::open(QFile::encodeName(mPath).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info
    {};
    if (mFolder.isValid() && OwnFile::isOwnFolder(mFolder.get(), &info) && (info.st_mode & 077) == 0)
        return true;
    mFolder.reset();
    return false;
}

bool AccountProofs::readSecret()
{
    const UniqueFd file(::openat(mFolder.get(), kSecretName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isValid() && errno == ENOENT)
        return false;
    struct stat info
    {};
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    if (file.isValid() && OwnFile::isOwn(file.get(), &info) && (info.st_mode & 077) == 0 &&
        info.st_size == kSecretBytes && ::read(file.get(), secret.data(), kSecretBytes) == kSecretBytes) {
        mSecret = secret;
        return true;
    }
    // Run-time state of this user's alone: what stands at the name and cannot serve makes way for a
    // fresh secret.
    ::unlinkat(mFolder.get(), kSecretName, 0);
    return false;
}

bool AccountProofs::makeSecret()
{
    const UniqueFd file(::openat(mFolder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!file.isValid())
        return false;
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(secret.data()), kSecretBytes / 4);
    if (::write(file.get(), secret.constData(), kSecretBytes) != kSecretBytes)
        return false;
    // Named only once whole, and never over another engine's: a kill before leaves no file at all.
    const QByteArray unnamed = "/proc/self/fd/" + QByteArray::number(file.get());
    if (::linkat(AT_FDCWD, unnamed.constData(), mFolder.get(), kSecretName, AT_SYMLINK_FOLLOW) != 0)
        return false;
    mSecret = secret;
    return true;
}

QByteArray AccountProofs::proofName(const QString &hash, const QString &value) const
{
    const QByteArray message = "txruvo account proof\n" + hash.toUtf8() + '\n' + value.toUtf8();
    return QMessageAuthenticationCode::hash(message, mSecret, QCryptographicHash::Sha256).toHex();
}
