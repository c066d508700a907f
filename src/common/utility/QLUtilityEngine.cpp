/*
 * Runs the engine as a child process to encode a password or key, and reads the port it should use
 * from the port file. Encoding writes the options to a command file in a private temporary folder.
 * It then runs the engine on that file with all three standard streams sent to the null device,
 * and reads the result from an output file in the same folder. The folder and both files go when
 * encodeString returns.
 */
#include "common/utility/QLUtility.h"
#include "platform/ErrorSlot.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PrivateFolder.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtDebug>

namespace {

// The port text as the user typed it, when it holds a usable port.
std::optional<quint16> portFromText(const QByteArray &text)
{
    bool isNumber = false;
    // Surrounding whitespace is allowed: " 8443\n" gives 8443, while "0", "70000" or "84a" give
    // none.
    const uint port = QString::fromUtf8(text).trimmed().toUInt(&isNumber);
    if (!isNumber || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

bool writePrivateFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // NewOnly makes the open fail when the file already exists; the file is created with
    // PropertyList::kOwnerReadWrite, and a short write or failed flush counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, PropertyList::kOwnerReadWrite) &&
           file.write(content) == content.size() && file.flush();
}

// Runs the engine on the command file; null when it ran and exited cleanly,
// else the reason.
QString runEngine(const QString &commandFile, std::chrono::milliseconds timeout)
{
    const QString program = QLLocalizedString(FileKeys::kExecuterPathRuvo);
    // Never a program looked up by name in $PATH.
    if (!QFileInfo(program).isAbsolute())
        return QStringLiteral("no engine path is configured");
    QProcess engine;
    engine.setProgram(program);
    engine.setArguments({QStringLiteral("--utf8-cmd=") + commandFile});
    // No pipes are opened, so an engine that writes much output cannot block on a full pipe; the
    // result comes only through the output file.
    engine.setStandardInputFile(QProcess::nullDevice());
    engine.setStandardOutputFile(QProcess::nullDevice());
    engine.setStandardErrorFile(QProcess::nullDevice());
    engine.start();
    // Starting and finishing each get the full timeout, so one run can last up to twice it.
    if (!engine.waitForStarted(int(timeout.count())))
        return QStringLiteral("the engine %1 could not be started: %2").arg(engine.program(), engine.errorString());
    if (!engine.waitForFinished(int(timeout.count()))) {
        // The engine is killed and then awaited without limit, so it has exited before the caller
        // removes the folder holding its files.
        engine.kill();
        engine.waitForFinished(-1);
        return QStringLiteral("the engine did not finish within %1 ms").arg(timeout.count());
    }
    // A crash counts as failure even when its exit code is 0.
    if (engine.exitStatus() != QProcess::NormalExit || engine.exitCode() != 0)
        return QStringLiteral("the engine failed (exit code %1)").arg(engine.exitCode());
    // A null text means success; every failure message above is a non-null literal, and the caller
    // tests with isNull.
    return {};
}

}  // namespace

QString QLUtility::portParam()
{
    const QString path = QLLocalizedString(QStringLiteral("PortFilePath"));
    quint16 port = kDefaultPort;
    QFile file(path);
    // A missing file quietly gives 443; a file that exists but cannot be opened or holds no valid
    // port gives 443 with a warning.
    if (file.exists()) {
        const auto configured = file.open(QIODevice::ReadOnly) ? portFromText(file.readAll()) : std::nullopt;
        if (configured)
            port = *configured;
        else
            qWarning().noquote() << "No port from 1 to 65535 in" << path << "- using" << kDefaultPort;
    }
    return QStringLiteral("--port=%1").arg(port);
}

std::optional<QString> QLUtility::encodeString(const QString &text, QString *error, std::chrono::milliseconds timeout)
{
    // Empty text is refused before any folder or process is made.
    if (text.isEmpty()) {
        ErrorSlot::fill(error, QStringLiteral("there is no text to encode"));
        return std::nullopt;
    }
    // Each line of the command file is one engine option.
    if (text.contains('\n') || text.contains('\r')) {
        ErrorSlot::fill(error, QStringLiteral("a text with a line break cannot be encoded"));
        return std::nullopt;
    }
    // A folder only this user can enter; it goes, with both files, on return.
    const std::unique_ptr<QTemporaryDir> exchange = PrivateFolder::makeTemporaryFolder(QStringLiteral("txencode"));
    if (!exchange) {
        ErrorSlot::fill(error,
                        QStringLiteral("no private folder for the exchange in ") + PrivateFolder::temporaryFolder());
        return std::nullopt;
    }
    const QString commandFile = exchange->filePath(QStringLiteral(".cmdFile"));
    const QString outputFile = exchange->filePath(QStringLiteral(".outFile"));
    // The text goes into the command file, not onto the command line, so it is not among the
    // engine's arguments.
    const QString command = QStringLiteral("--string-encode=%1\n--out-file=%2").arg(text, outputFile);
    if (!writePrivateFile(commandFile, command.toUtf8())) {
        ErrorSlot::fill(error, QStringLiteral("the command file could not be written"));
        return std::nullopt;
    }
    const QString failure = runEngine(commandFile, timeout);
    if (!failure.isNull()) {
        ErrorSlot::fill(error, failure);
        return std::nullopt;
    }
    QFile output(outputFile);
    QString encoded = output.open(QIODevice::ReadOnly) ? QString::fromUtf8(output.readAll()) : QString();
    // Only trailing line breaks are cut; other trailing spaces stay part of the encoded text.
    while (encoded.endsWith('\n') || encoded.endsWith('\r'))
        encoded.chop(1);
    // A missing, unreadable or whitespace-only output all count as no result.
    if (encoded.trimmed().isEmpty()) {
        ErrorSlot::fill(error, QStringLiteral("the engine wrote no encoded text"));
        return std::nullopt;
    }
    return encoded;
}

QLUtility::Encoding QLUtility::encoding(const QString &text, std::chrono::milliseconds timeout)
{
    Encoding encoded;
    // The error is filled only on a failure path, so a successful encoding leaves it null.
    encoded.text = encodeString(text, &encoded.error, timeout);
    return encoded;
}
