#include "engine/controllers/ControllerTexts.h"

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

std::optional<QString> passwordVerdict(const QString &engineText)
{
    static const QString kVerdict = QStringLiteral("@ERROR: password mismatch (password is not this account's)");
    for (const QStringView line : QStringView(engineText).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(kVerdict))
            return trimmed.toString();
    }
    return std::nullopt;
}

QString passwordRefusedText(const QString &verdict)
{
    return QStringLiteral("This backup drive holds the backups of another account with the same user name: the "
                          "engine refused this account's password (%1). Choose another backup drive, or log in with "
                          "the account that made these backups.")
        .arg(verdict);
}

}  // namespace ControllerTexts
