/*
 * Checks the credential files a run names against the scenario's account and proxy, then against
 * the account records on the drives. check() goes through the password, the key and the proxy in
 * that order and stops at the first mismatch, leaving the reason in mFailure. refusal() turns the
 * verdict into the engine's error line. checkRecords() takes the user from the first positional
 * that parses as a remote spec and consults either the data root's user folder, which may record,
 * or every folder of that user on the mounted drives, which only check.
 */
#include "txruvo/account/Credentials.h"

#include "txruvo/account/AccountProofs.h"
#include "txruvo/account/AccountRecord.h"
#include "txruvo/account/EngineEncoding.h"
#include "txruvo/account/SlowHash.h"
#include "txruvo/drive/AccountFolders.h"
#include "txruvo/drive/BrandFolders.h"
#include "txruvo/drive/PrivateFile.h"

#include <vector>

Credentials::Credentials(const CommandLine &commandLine, const Scenario &scenario)
    : mCommandLine(commandLine)
    , mScenario(scenario)
{}

Credentials::Verdict Credentials::check()
{
    // A value stays none when its option is absent, and the records then take it as a run carrying
    // none.
    std::optional<QString> password;
    std::optional<QString> key;
    if (!matches(QStringLiteral("--password-file"), mScenario.password, QStringLiteral("password"), &password))
        return Verdict::PasswordMismatch;
    // A key file that cannot be read is no verdict on the key.
    if (!matches(QStringLiteral("--pvt-key"), mScenario.privateKey, QStringLiteral("private key"), &key))
        return mUnreadable ? Verdict::Trouble : Verdict::KeyMismatch;
    // The proxy is compared only after both credentials pass, and it never reaches the account
    // records.
    if (!proxyMatches())
        return Verdict::ProxyMismatch;
    return checkRecords(password, key);
}

Credentials::Verdict Credentials::checkRecords(const std::optional<QString> &password,
                                               const std::optional<QString> &key)
{
    // Without a positional that parses as a remote spec there is no user and no record to consult,
    // so the run is accepted here.
    QString user;
    for (const QString &positional : mCommandLine.positionals()) {
        if (const std::optional<RemoteSpec> remote = RemoteSpec::parse(positional)) {
            user = remote->user;
            break;
        }
    }
    if (user.isEmpty())
        return Verdict::Accepted;
    // A run on a drive is checked against, and teaches, the record of the
    // user folder it uses; a run that names none (quota, bandwidth test) is
    // checked against this user's records in the account's user folders on
    // the mounted drives, and records nothing.
    const QString dataRoot = mCommandLine.value(QStringLiteral("--portable-dest"));
    const int rounds = SlowHash::roundsForNewHashes();
    // One set of proofs is shared by every record in this check, so what one record proves serves
    // the others.
    AccountProofs proofs;
    std::vector<std::pair<AccountRecord, bool>> records;
    if (dataRoot.isEmpty()) {
        for (const BrandFolders::UserFolder &folder : AccountFolders::of(user))
            records.emplace_back(AccountRecord(folder, user, rounds, proofs), false);
    } else if (const std::optional<BrandFolders::UserFolder> folder = BrandFolders::userFolderOf(dataRoot)) {
        records.emplace_back(AccountRecord(*folder, user, rounds, proofs), true);
    }
    // Records are checked in order, and the first refusal or trouble ends the check. For example,
    // if the second of three folders reports KeyMismatch, the third is never consulted. Unrecorded
    // only sets the notice, and a later one replaces an earlier one.
    for (const auto &[record, mayRecord] : records) {
        switch (record.check(password, key, mayRecord, &mFailure)) {
        case AccountRecord::Outcome::Accepted:
            break;
        case AccountRecord::Outcome::Unrecorded:
            mNotice = QStringLiteral("txruvo notice: backups on this drive are not checked against the key: %1")
                          .arg(mFailure);
            break;
        case AccountRecord::Outcome::PasswordMismatch:
            return Verdict::PasswordMismatch;
        case AccountRecord::Outcome::KeyMismatch:
            return Verdict::KeyMismatch;
        case AccountRecord::Outcome::Trouble:
            return Verdict::Trouble;
        }
    }
    return Verdict::Accepted;
}

std::optional<QString> Credentials::refusal()
{
    switch (check()) {
    case Verdict::Accepted:
        break;
    case Verdict::PasswordMismatch:
        return QStringLiteral("@ERROR: password mismatch (%1)").arg(mFailure);
    case Verdict::KeyMismatch:
        return QStringLiteral("encryption verification failed (%1)").arg(mFailure);
    case Verdict::ProxyMismatch:
        return QStringLiteral("@ERROR: proxy authentication failed (%1)").arg(mFailure);
    case Verdict::Trouble:
        return QStringLiteral("txruvo error: %1").arg(mFailure);
    }
    return std::nullopt;
}

// An absent option passes only when the scenario expects no value. A present one passes when the
// expected value equals either the file's raw text or its decoded text. So a file holding an
// engine-encoded password matches a scenario that holds it either plain or encoded.
bool Credentials::matches(const QString &option, const std::optional<QString> &expected, const QString &what,
                          std::optional<QString> *given)
{
    if (!mCommandLine.has(option))
        return !expected.has_value();
    const QString path = mCommandLine.value(option);
    QString error;
    const std::optional<QString> value = PrivateFile::read(path, &error);
    // This flag reflects only the most recent read, which is why check() tests it right after
    // reading the key.
    mUnreadable = !value;
    if (!value) {
        mFailure = QStringLiteral("%1 file %2: %3").arg(what, path, error);
        return false;
    }
    *given = EngineEncoding::decode(*value).value_or(*value);
    if (!expected || *value == *expected || **given == *expected)
        return true;
    mFailure = QStringLiteral("%1 does not match the account").arg(what);
    return false;
}

bool Credentials::proxyMatches()
{
    const QString fileOption = QStringLiteral("--proxy-file");
    // A proxy file takes precedence over "--proxy". A scenario with no proxy accepts whatever the
    // run carries.
    if (mCommandLine.has(fileOption)) {
        std::optional<QString> setting;
        return matches(fileOption, mScenario.proxy, QStringLiteral("proxy setting"), &setting);
    }
    const QString setting = mCommandLine.value(QStringLiteral("--proxy"));
    if (!mScenario.proxy || setting == *mScenario.proxy)
        return true;
    mFailure = QStringLiteral("proxy setting does not match the account");
    return false;
}
