#include "txruvo/account/AccountRecord.h"

#include "txruvo/account/AccountProofs.h"
#include "txruvo/account/SlowHash.h"
#include "txruvo/drive/UserFolderFiles.h"
#include "txruvo/run/Posix.h"

#include "platform/VolumeFacts.h"

#include "platform/EngineDriveNames.h"

#include <QCryptographicHash>

#include <algorithm>

namespace {

const QString kPasswordLine = QStringLiteral("password=");
const QString kKeyLine = QStringLiteral("key=");

// An older engine's fingerprint, a plain SHA-256: 64 lower-case hexadecimal digits.
bool isPlainFingerprint(const QString &text)
{
    static const QString kDigits = QStringLiteral("0123456789abcdef");
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](QChar c) { return kDigits.contains(c); });
}

bool isFingerprint(const QString &text) { return SlowHash::isHash(text) || isPlainFingerprint(text); }

}  // namespace

AccountRecord::AccountRecord(const BrandFolders::UserFolder &folder, const QString &user, int rounds,
                             AccountProofs &proofs)
    : mFolder(folder)
    , mUser(user.toLower())
    , mName(EngineDriveNames::accountRecordName(user))
    , mRounds(rounds)
    , mProofs(proofs)
{}

AccountRecord::Outcome AccountRecord::check(const std::optional<QString> &password, const std::optional<QString> &key,
                                            bool mayRecord, QString *why) const
{
    if (!password && !key)
        return Outcome::Accepted;
    const UserFolderFiles files(mFolder.path());
    switch (files.owner()) {
    case UserFolderFiles::Owner::Missing:
        // Nothing stored there yet to check against; the run meets the missing folder itself.
        return Outcome::Accepted;
    case UserFolderFiles::Owner::Foreign:
    case UserFolderFiles::Owner::NotFolder:
        // Another user's folder holds none of this user's records; a run that stores there is told so.
        if (!mayRecord)
            return Outcome::Accepted;
        *why = QStringLiteral("account records cannot be kept in %1: %2")
                   .arg(files.folder(), files.owner() == UserFolderFiles::Owner::Foreign
                                            ? QStringLiteral("it belongs to another user") +
                                                  VolumeFacts::mountedForAnotherUser(files.folder(), files.status())
                                            : QStringLiteral("it is not a folder (a link is never followed)"));
        return Outcome::Trouble;
    case UserFolderFiles::Owner::Own:
        break;
    }
    if (mayRecord)
        files.narrow();
    // Another run of the account may make the record at the same moment, on a drive without
    // links in place, where it is whole only once written: the runs that record take turns.
    const UniqueFd turn = mayRecord ? Posix::lockedFolder(files.folder()) : UniqueFd();
    const Recorded recorded = load(files, mayRecord);
    if (!recorded.trouble.isEmpty()) {
        *why = recorded.trouble;
        return Outcome::Trouble;
    }
    Fingerprints fingerprints = recorded.fingerprints.value_or(Fingerprints{});
    const Fingerprints before = fingerprints;
    const struct
    {
        const std::optional<QString> &value;
        QString &stored;
        const QString &kind;
        const char *refusal;
        Outcome mismatch;
    } values[] = {
        {password, fingerprints.password, kPasswordLine, "password is not this account's", Outcome::PasswordMismatch},
        {key, fingerprints.key, kKeyLine, "private key is not this account's", Outcome::KeyMismatch},
    };
    for (const auto &v : values) {
        if (!v.value)
            continue;
        switch (compare(v.kind, *v.value, v.stored, mayRecord)) {
        case Match::Same:
            break;
        case Match::Other:
            *why = QString::fromLatin1(v.refusal);
            return v.mismatch;
        case Match::Failed:
            *why = QStringLiteral("account record %1: no hash of the %2 could be made")
                       .arg(files.pathOf(mName), v.kind.chopped(1));
            return Outcome::Trouble;
        }
    }
    const bool learned = before.password != fingerprints.password || before.key != fingerprints.key;
    const bool older = recorded.fingerprints && !recorded.inUserFolder;
    if (!mayRecord || (!learned && !older))
        return Outcome::Accepted;
    QString error;
    const bool replace = recorded.inUserFolder || recorded.emptyLeft;
    switch (files.write(mName, serialize(fingerprints).toUtf8(), replace, &error)) {
    case PrivateFile::Placed::Written:
        if (older)
            UserFolderFiles(mFolder.brandFolder).removeOwn(mName);
        break;
    case PrivateFile::Placed::NameTaken:
        // A record made meanwhile by another run of the same account is checked in its stead.
        return check(password, key, false, why);
    case PrivateFile::Placed::Failed:
        // A drive that keeps no record: the run goes on unchecked, and says so.
        *why = QStringLiteral("account record %1 cannot be kept (%2)").arg(files.pathOf(mName), error);
        return Outcome::Unrecorded;
    }
    return Outcome::Accepted;
}

AccountRecord::Match AccountRecord::compare(const QString &kind, const QString &value, QString &stored,
                                            bool mayRecord) const
{
    if (!stored.isEmpty()) {
        const bool plain = isPlainFingerprint(stored);
        const std::optional<bool> matches =
            plain ? std::optional<bool>(stored == plainFingerprint(kind, value)) : matchesSlowHash(stored, value);
        if (!matches)
            return Match::Failed;
        if (!*matches)
            return Match::Other;
        if (!plain && SlowHash::roundsOf(stored) >= mRounds)
            return Match::Same;
    }
    if (!mayRecord)
        return Match::Same;
    // None yet, or an older or weaker one of the right value: the current form takes its place.
    stored = SlowHash::make(value, mRounds);
    if (stored.isEmpty())
        return Match::Failed;
    mProofs.keep(stored, value);
    return Match::Same;
}

std::optional<bool> AccountRecord::matchesSlowHash(const QString &hash, const QString &value) const
{
    if (mProofs.holds(hash, value))
        return true;
    const std::optional<bool> matches = SlowHash::matches(hash, value);
    if (matches == true)
        mProofs.keep(hash, value);
    return matches;
}

QString AccountRecord::plainFingerprint(const QString &kind, const QString &value) const
{
    const QByteArray text = (QStringLiteral("txruvo account ") + mUser + u'\n' + kind + value).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

AccountRecord::Recorded AccountRecord::load(const UserFolderFiles &files, bool mayRecord) const
{
    const auto troubleAt = [](const QString &path, const QString &reason) {
        return Recorded{std::nullopt, false, QStringLiteral("account record %1: %2").arg(path, reason)};
    };
    const UserFolderFiles::Found found =
        files.read(mName, mayRecord ? UserFolderFiles::Stranger::Remove : UserFolderFiles::Stranger::Ignore);
    if (!found.trouble.isEmpty())
        return troubleAt(files.pathOf(mName), found.trouble);
    // An empty file at the name is a record's claim whose run was killed before it was whole: it
    // holds no fingerprint and protects nothing, so it reads as none, and a run that may record
    // (taking its turn) replaces it.
    const bool emptyLeft = found.content && found.content->isEmpty();
    if (found.content && !emptyLeft)
        return parse(files.pathOf(mName), *found.content, true);
    // An older engine's record beside the user folders, in the brand folder others may write in.
    const UserFolderFiles brandFolder(mFolder.brandFolder);
    const UserFolderFiles::Found older = brandFolder.read(mName, UserFolderFiles::Stranger::Ignore);
    if (!older.trouble.isEmpty())
        return troubleAt(brandFolder.pathOf(mName), older.trouble);
    Recorded recorded;
    if (older.content && !older.content->isEmpty())
        recorded = parse(brandFolder.pathOf(mName), *older.content, false);
    recorded.emptyLeft = emptyLeft;
    return recorded;
}

AccountRecord::Recorded AccountRecord::parse(const QString &path, const QByteArray &content, bool inUserFolder) const
{
    const auto damaged = [&](const QString &reason) {
        return Recorded{std::nullopt, inUserFolder,
                        QStringLiteral("account record %1: %2; deleted, it is made again by the account's next backup")
                            .arg(path, reason)};
    };
    Fingerprints fingerprints;
    struct Kind
    {
        const QString &line;
        QString &fingerprint;
    };
    bool wellFormed = true;
    for (const QString &line : QString::fromUtf8(content).split(u'\n', Qt::SkipEmptyParts)) {
        bool known = false;
        for (const Kind &kind : {Kind{kPasswordLine, fingerprints.password}, Kind{kKeyLine, fingerprints.key}}) {
            if (!line.startsWith(kind.line))
                continue;
            const QString value = line.mid(kind.line.size());
            if (SlowHash::formOf(value) == SlowHash::Form::RoundsOutOfBounds)
                return damaged(QStringLiteral("its %1 hash asks rounds beyond the 1 to %2 a record may ask")
                                   .arg(kind.line.chopped(1), QString::number(SlowHash::kMostRounds)));
            known = isFingerprint(value);
            if (known)
                kind.fingerprint = value;
        }
        wellFormed = wellFormed && known;
    }
    if (!wellFormed || (fingerprints.password.isEmpty() && fingerprints.key.isEmpty()))
        return damaged(QStringLiteral("not an account record"));
    return {fingerprints, inUserFolder, {}};
}

QString AccountRecord::serialize(const Fingerprints &fingerprints) const
{
    QString content;
    if (!fingerprints.password.isEmpty())
        content += kPasswordLine + fingerprints.password + u'\n';
    if (!fingerprints.key.isEmpty())
        content += kKeyLine + fingerprints.key + u'\n';
    return content;
}
