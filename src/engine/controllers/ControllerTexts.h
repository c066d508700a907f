#pragma once

#include <QString>
#include <QStringList>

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

// What the user is told of an account under maintenance.
inline const QString kMaintenanceAlert = QStringLiteral("Your account is under maintenance. Try later.");

// What the user is told of a refused key, with the engine's verdict beside it
// (EngineErrorReading::keyVerdict). An account
// with a key of its own is asked for that key; one with the default key has none to type,
// and is told so and what to do.
QString keyRefusedText(const QString &verdict, bool keyToType);

// What the user is told when the account service confirmed the stored key that the engine
// refused: the drive's records disagree with the account, and the key is kept. A drive that
// keeps no owners (FAT, exFAT) lets any user write a record.
QString driveRecordText(const QStringList &recordPaths);

// What the user is told of the engine's verdict that the password is not the one the drive's
// record of this user name holds (EngineErrorReading::passwordVerdict): that record, and the
// backups beside it, were made by another account of the same name. The cause, the engine's
// words, and what to do.
QString passwordRefusedText(const QString &verdict);

}  // namespace ControllerTexts
