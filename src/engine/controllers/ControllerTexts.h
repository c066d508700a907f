#pragma once

#include <QString>

#include <optional>

// The failure texts that several operation controllers share, for the cases
// in which the engine or the index leaves them without an answer.
namespace ControllerTexts {

// An index reader whose account has no index user (sync mode before the
// sync account is known).
inline const QString kNoIndexUser =
    QStringLiteral("The backup index cannot be read: no sync account is known for this user.");

// An engine run that ended with neither output nor error text (an engine that
// died silently, or was stopped).
inline const QString kNoEngineAnswer = QStringLiteral("The engine ended without an answer.");

// The engine's phrase for an account under maintenance, and what the user is told then.
inline const QString kMaintenancePhrase = QStringLiteral("account is under maintenance");
inline const QString kMaintenanceAlert = QStringLiteral("Your account is under maintenance. Try later.");

// The engine's verdict that a key is not the account's own: a line of its error text that
// begins with this phrase, its reason following in brackets. The engine says it only when
// the account's own readable record holds another key; any other cause it names in a
// "txruvo error:" line, which is never a verdict on the key.
inline const QString kKeyRefusedPhrase = QStringLiteral("encryption verification failed");

// The engine's verdict line in its error text, as it stands; none when the text holds no
// line that begins with the phrase. Only the engine's own text may be given here: what we
// composed from it is told apart by the flag its reader keeps, never by its words.
std::optional<QString> keyVerdict(const QString &engineText);

// What the user is told of a refused key, with the engine's verdict beside it. An account
// with a key of its own is asked for that key; one with the default key has none to type,
// and is told so and what to do.
QString keyRefusedText(const QString &verdict, bool keyToType);

// The engine's account records of a user ("<user folder>/.txruvo-account-<user>", the name in
// lower case, percent-encoded): the one beside the index folder of a run on a drive; for a run
// on no drive (the quota), those on every mounted drive that has one.
QStringList accountRecordPaths(const QString &user, const QString &indexFolder);

// What the user is told when the account service confirmed the stored key that the engine
// refused: the drive's records disagree with the account, and the key is kept. A drive that
// keeps no owners (FAT, exFAT) lets any user write a record.
QString driveRecordText(const QStringList &recordPaths);

// The engine's verdict that the password is not the one the drive's record of this user name
// holds: that record, and the backups beside it, were made by another account of the same name.
// The line as it stands; none when the text holds no such line (a password file the engine
// could not use is no verdict on the account).
std::optional<QString> passwordVerdict(const QString &engineText);
// What the user is told of it: the cause, the engine's words, and what to do.
QString passwordRefusedText(const QString &verdict);

}  // namespace ControllerTexts
