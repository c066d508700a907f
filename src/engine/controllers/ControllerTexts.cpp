#include "engine/controllers/ControllerTexts.h"

#include "common/files/IndexFolderPlace.h"

#include <QFileInfo>
#include <QUrl>

namespace ControllerTexts {

std::optional<QString> keyVerdict(const QString &engineText)
{
    for (const QStringView line : QStringView(engineText).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(kKeyRefusedPhrase))
            return trimmed.toString();
    }
    return std::nullopt;
}

QString keyRefusedText(const QString &verdict, bool keyToType)
{
    if (keyToType)
        return QStringLiteral("The private encryption key is not this account's: the engine refused it (%1). "
                              "Enter the account's own private key.")
            .arg(verdict);
    return QStringLiteral("The engine refused this account's key (%1). The account uses the default key, so there "
                          "is no key to enter: its backups on this drive were made under another key. Choose another "
                          "backup drive, or contact support.")
        .arg(verdict);
}

QString accountRecordPath(const QString &indexFolder, const QString &user)
{
    const QString shared = IndexFolderPlace::sharedFolderOf(indexFolder);
    const QString userFolder = QFileInfo(shared.isEmpty() ? indexFolder : shared).path();
    return userFolder + QStringLiteral("/.txruvo-account-") +
           QString::fromLatin1(QUrl::toPercentEncoding(user.toLower()));
}

QString driveRecordText(const QString &recordPath, const QString &told)
{
    return QStringLiteral("The backup drive's account record %1 names another key than this account's: the account "
                          "service confirmed your key, which is kept. The record was written with another key, which "
                          "on a drive that keeps no owners (FAT, exFAT) any user of this computer can do. Remove the "
                          "record, or choose another backup drive. (The engine said: %2)")
        .arg(recordPath, told);
}

}  // namespace ControllerTexts
