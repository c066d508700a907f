/*
 * Checks a run's password and private key against SHA-256 fingerprints kept in one record file per
 * account in the brand folder, and records the ones the file lacks. check reads the record through
 * read, compares or fills each fingerprint it was given, and calls write only when recording is
 * allowed and something new was learned. If another run creates the file first, check runs again
 * without recording, so that run's record decides. Each fingerprint mixes in the lower-cased user
 * and the line kind, so one value gives different fingerprints for different users and for the
 * password and key lines.
 */
#include "txruvo/AccountRecord.h"

#include "txruvo/BrandFolders.h"
#include "txruvo/Posix.h"
#include "txruvo/PrivateFile.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

const QString kPasswordLine = QStringLiteral("password=");
const QString kKeyLine = QStringLiteral("key=");

}  // namespace

AccountRecord::AccountRecord(const QString &brandFolder, const QString &user)
    : mUser(user.toLower())
    , mPath(BrandFolders::userFile(brandFolder, QStringLiteral(".txruvo-account-"), user))
{}

AccountRecord::Mismatch AccountRecord::check(const std::optional<QString> &password, const std::optional<QString> &key,
                                             bool mayRecord, QString *why) const
{
    // A run that carries neither value has nothing to check, so the record is not read at all.
    if (!password && !key)
        return Mismatch::None;
    QString error;
    std::optional<Fingerprints> recorded = read(&error);
    // Only a record that is absent counts as new; a record that exists but cannot be read is not.
    const bool isNew = !recorded && !QFile::exists(mPath);
    if (!recorded && !isNew) {
        *why = QStringLiteral("account record %1: %2").arg(mPath, error);
        // An existing record that cannot be read refuses the run, as a key mismatch when a key was
        // carried and otherwise as a password mismatch.
        return key ? Mismatch::Key : Mismatch::Password;
    }
    Fingerprints fingerprints = recorded.value_or(Fingerprints{});
    const auto compare = [&](const std::optional<QString> &value, QString &stored, const QString &kind) {
        if (!value)
            return true;
        const QString given = fingerprint(kind, *value);
        // An empty stored fingerprint means the record lacks this kind, so the given value is
        // adopted and accepted.
        if (stored.isEmpty()) {
            stored = given;
            return true;
        }
        return stored == given;
    };
    const Fingerprints before = fingerprints;
    if (!compare(password, fingerprints.password, kPasswordLine)) {
        *why = QStringLiteral("password is not this account's");
        return Mismatch::Password;
    }
    if (!compare(key, fingerprints.key, kKeyLine)) {
        *why = QStringLiteral("private key is not this account's");
        return Mismatch::Key;
    }
    // The record is rewritten only when a fingerprint was filled in, not when both merely matched.
    const bool learned = before.password != fingerprints.password || before.key != fingerprints.key;
    // A record made meanwhile by another run of the same account is checked in its stead.
    if (mayRecord && learned && !write(fingerprints, !isNew))
        return check(password, key, false, why);
    return Mismatch::None;
}

QString AccountRecord::fingerprint(const QString &kind, const QString &value) const
{
    // For user "Ann", kind "password=" and value "x", the text hashed is "txruvo account
    // ann\npassword=x".
    const QByteArray text = (QStringLiteral("txruvo account ") + mUser + u'\n' + kind + value).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

std::optional<AccountRecord::Fingerprints> AccountRecord::read(QString *error) const
{
    const std::optional<QString> content = PrivateFile::read(mPath, error);
    if (!content)
        return std::nullopt;
    Fingerprints fingerprints;
    // Lines without a known prefix are skipped, and a later line of a kind overrides an earlier
    // one.
    for (const QString &line : content->split(u'\n')) {
        if (line.startsWith(kPasswordLine))
            fingerprints.password = line.mid(kPasswordLine.size());
        else if (line.startsWith(kKeyLine))
            fingerprints.key = line.mid(kKeyLine.size());
    }
    return fingerprints;
}

bool AccountRecord::write(const Fingerprints &fingerprints, bool replace) const
{
    QString content;
    if (!fingerprints.password.isEmpty())
        content += kPasswordLine + fingerprints.password + u'\n';
    if (!fingerprints.key.isEmpty())
        content += kKeyLine + fingerprints.key + u'\n';
    // A drive the run cannot write to keeps no record: the run goes on unchecked.
    QString error;
    // An existing record is overwritten in place, and the result counts as recorded whatever the
    // write returned.
    if (replace) {
        PrivateFile::write(mPath, content.toUtf8(), &error);
        return true;
    }
    // A new record is made under a name of this run, then linked to its own
    // name, which fails when another run was first.
    const QString draft = mPath + QStringLiteral(".%1.draft").arg(::getpid());
    if (!PrivateFile::write(draft, content.toUtf8(), &error))
        return true;
    const int linked = ::link(Posix::native(draft).constData(), Posix::native(mPath).constData());
    // A link succeeds only if no record existed yet. EEXIST means another run won, so this run did
    // not record. Any other failure is still treated as first, and the draft is renamed into place
    // instead.
    const bool first = linked == 0 || errno != EEXIST;
    if (linked != 0 && first)
        QFile::rename(draft, mPath);  // a file system without hard links
    QFile::remove(draft);
    return first;
}
