/*
 * Builds the user-facing failure texts. Each one fills the single %1 slot of a fixed sentence with
 * either the engine's verdict or the drive's record paths.
 */
#include "engine/controllers/ControllerTexts.h"

namespace ControllerTexts {

QString keyRefusedText(const QString &verdict, bool keyToType)
{
    // The key text depends on whether the account has a key of its own. Only then is the user
    // asked to enter it; otherwise the text says there is no key to enter and points to another
    // drive.
    if (keyToType)
        return QStringLiteral("The private encryption key is not this account's: the engine refused it (%1). "
                              "Enter the account's own private key.")
            .arg(verdict);
    return QStringLiteral("The engine refused this account's key (%1). The account uses the default key, so there "
                          "is no key to enter: its backups on this drive were made under another key. Choose another "
                          "backup drive, or contact support.")
        .arg(verdict);
}

QString driveRecordText(const QStringList &recordPaths)
{
    // With no paths the slot reads "on the backup drive"; several paths are joined with ", ", so
    // ["/a", "/b"] yields "(/a, /b)".
    const QString records =
        recordPaths.isEmpty() ? QStringLiteral("on the backup drive") : recordPaths.join(QStringLiteral(", "));
    return QStringLiteral("The backup drive's account record (%1) names another key than this account's, so the "
                          "engine refused to work with it. The account service confirmed your key, which is kept. The "
                          "record was written with another key, which on a drive that keeps no owners (FAT, exFAT) any "
                          "user of this computer can do. Remove the record, or choose another backup drive.")
        .arg(records);
}

QString passwordRefusedText(const QString &verdict)
{
    return QStringLiteral("This backup drive holds the backups of another account with the same user name: the "
                          "engine refused this account's password (%1). Choose another backup drive, or log in with "
                          "the account that made these backups.")
        .arg(verdict);
}

}  // namespace ControllerTexts
