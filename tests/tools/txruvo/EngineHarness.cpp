/*
 * Lays out the sandbox that an engine run reads, builds the argument vectors for its backup, sync,
 * restore and version runs, and starts and collects those runs as child processes. SetUp creates
 * the drive, operation and source folders, writes the cancel and throttle control files and the
 * owner-only password and key; the vector builders point the engine at those same files, so
 * writeList, setControl and writeCredentials change what the next run sees. collect gathers the
 * exit status, both streams and the output and error files, and lines and completed turn output
 * lines into attribute maps. killWhen starts a run and kills it once an inotify event on a folder
 * satisfies a predicate.
 */
#include "EngineHarness.h"

#include "platform/PropertyList.h"
#include "platform/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <poll.h>
#include <sys/stat.h>

namespace {

// A run's end is waited for, not timed: this bound only keeps a hung engine from holding the test
// until the test's own limit. A run on a FUSE drive, on a loaded machine, takes tens of seconds.
constexpr int kRunTimeoutMs = 120000;

// Numeric entities are replaced first, one at a time from the leftmost, so "a&#60;b" becomes
// "a<b"; "&amp;" goes last so that "&amp;lt;" ends as "&lt;" rather than "<".
QString decodeEntities(QString value)
{
    static const QRegularExpression numeric(QStringLiteral("&#(\\d+);"));
    QRegularExpressionMatch match;
    while ((match = numeric.match(value)).hasMatch())
        value.replace(match.capturedStart(), match.capturedLength(), QChar(match.captured(1).toInt()));
    return value.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// A failed open ends the helper through ASSERT_TRUE before anything is written; the owner-only
// permissions are set after the data is in place.
void writePrivate(const QString &path, const QByteArray &value)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(value);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

// Each non-empty output line becomes a map of attribute name to decoded value: ` fname="a/b"
// per="100"` gives {fname: "a/b", per: "100"}. A line with no matching attribute still adds an
// empty map, so indexes follow the line order.
QList<QHash<QString, QString>> EngineHarness::Run::lines() const
{
    static const QRegularExpression attribute(QStringLiteral(" (\\w+)=\"([^\"]*)\""));
    QList<QHash<QString, QString>> parsed;
    for (const QString &line : QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts)) {
        QHash<QString, QString> attributes;
        for (const QRegularExpressionMatch &match : attribute.globalMatch(line))
            attributes.insert(match.captured(1), decodeEntities(match.captured(2)));
        parsed << attributes;
    }
    return parsed;
}

// Keeps only lines whose per is "100", keyed by fname; when one name has several such lines,
// QHash::insert keeps the last.
QHash<QString, QHash<QString, QString>> EngineHarness::Run::completed() const
{
    QHash<QString, QHash<QString, QString>> byName;
    for (const auto &line : lines()) {
        if (line.value("per") == "100")
            byName.insert(line.value("fname"), line);
    }
    return byName;
}

// SandboxFixture::SetUp runs first because every path here is built from its root and volumes; the
// control and credential files written here are what the vectors' --chk-cancel, --bw-file,
// --pvt-key and --password-file options read.
void EngineHarness::SetUp()
{
    SandboxFixture::SetUp();
    QDir().mkpath(drive());
    QDir().mkpath(operation());
    QDir().mkpath(source(QString()));
    setControl(QStringLiteral("intCancel"), "1");
    setControl(QStringLiteral("QLThrottle"), "100");
    writeCredentials("secret", "TXE1:key");
}

void EngineHarness::writeCredentials(const QByteArray &password, const QByteArray &key)
{
    writePrivate(operation() + "/password", password);
    writePrivate(operation() + "/key", key);
}

// With TX_BIN_DIR unset, this is just "/txruvo".
QString EngineHarness::engine() const { return qEnvironmentVariable("TX_BIN_DIR") + "/txruvo"; }

QString EngineHarness::userRoot() const { return volumes() + "/BackupDrive/TarnixVidezud/alice"; }

QString EngineHarness::drive() const { return userRoot() + "/Office"; }

QString EngineHarness::operation() const { return root() + "/operation/Backup"; }

QString EngineHarness::source(const QString &relative) const { return root() + "/local" + relative; }

// Lines are joined with '\n' and no trailing newline; the vectors read their list from SourceA.
void EngineHarness::writeList(const QStringList &lines, const QString &name)
{
    writeText(operation() + '/' + name, lines.join('\n').toUtf8());
}

// The path stays set for the rest of the test, so every later start passes it to the engine in
// TXRUVO_SCENARIO.
void EngineHarness::setScenario(const QVariantMap &scenario)
{
    mScenarioPath = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(mScenarioPath, scenario));
}

void EngineHarness::setControl(const QString &fileName, const QByteArray &value)
{
    writeText(operation() + '/' + fileName, value);
}

QStringList EngineHarness::credentials() const
{
    return {"--password-file=" + operation() + "/password", "--pvt-key=" + operation() + "/key"};
}

// With ownKey, the drive path sits between the host prefix and serverPath in the last argument.
QStringList EngineHarness::versionVector(const QString &serverPath, bool ownKey) const
{
    return QStringList{engine(),        "--version-info", "--no-relative", "--encode",
                       "--enc-opt",     "--mask-name",    "--portable",    "--portable-dest=" + drive(),
                       "--timeout=900", "--proxy=",       "--xml-output",  "--port=443"} +
           credentials() + QStringList{"alice@10.0.0.1::home" + (ownKey ? drive() : QString()) + serverPath};
}

// Parses standard output rather than the output file, by swapping it into a copy's output field
// before calling lines.
QList<QHash<QString, QString>> EngineHarness::answers(const Run &result)
{
    Run answer = result;
    answer.output = result.stdOut;
    return answer.lines();
}

// The base is always "/"; --no-versions is added before --temp only when keepVersions is false.
QStringList EngineHarness::backupVector(bool keepVersions) const
{
    const QString o = operation();
    QStringList vector = {engine(),
                          "--o=" + o + "/OutData_0.txt",
                          "--e=" + o + "/ErrorData_0.txt",
                          "--bw-file=" + o + "/QLThrottle",
                          "--relative",
                          "--encode",
                          "--enc-opt",
                          "--add-progress",
                          "--xml-output",
                          "--portable",
                          "--portable-dest=" + drive()};
    if (!keepVersions)
        vector << "--no-versions";
    vector << "--temp=" + o << "--port=443"
           << "--pvt-key=" + o + "/key"
           << "--password-file=" + o + "/password"
           << "--chk-cancel=" + o + "/intCancel"
           << "--files-from=" + o + "/SourceA"
           << "/"
           << "alice@10.0.0.1::home" + drive();
    return vector;
}

// Unlike backupVector, this has no --relative, always adds --no-versions and takes its base from
// the caller.
QStringList EngineHarness::syncVector(const QString &base) const
{
    const QString o = operation();
    return {engine(),
            "--o=" + o + "/OutData_0.txt",
            "--e=" + o + "/ErrorData_0.txt",
            "--bw-file=" + o + "/QLThrottle",
            "--encode",
            "--enc-opt",
            "--add-progress",
            "--xml-output",
            "--portable",
            "--portable-dest=" + drive(),
            "--no-versions",
            "--temp=" + o,
            "--port=443",
            "--pvt-key=" + o + "/key",
            "--password-file=" + o + "/password",
            "--chk-cancel=" + o + "/intCancel",
            "--files-from=" + o + "/SourceA",
            base,
            "alice@10.0.0.1::home" + drive()};
}

// The drive here is userRoot rather than drive, the source is userRoot plus base, and target is
// the last argument.
QStringList EngineHarness::restoreVector(const QString &base, const QString &target, bool relative) const
{
    const QString o = operation();
    return {engine(),
            "--o=" + o + "/OutData_0.txt",
            "--e=" + o + "/ErrorData_0.txt",
            relative ? "--relative" : "--no-relative",
            "--encode",
            "--enc-opt",
            "--mask-name",
            "--portable",
            "--portable-dest=" + userRoot(),
            "--add-progress",
            "--xml-output",
            "--temp=" + o,
            "--port=443",
            "--timeout=900",
            "--pvt-key=" + o + "/key",
            "--password-file=" + o + "/password",
            "--chk-cancel=" + o + "/intCancel",
            "--files-from=" + o + "/SourceA",
            "alice@10.0.0.1::home" + userRoot() + base,
            target};
}

// A failed start is only recorded by EXPECT_TRUE; the process is still returned, so callers go on
// with it.
std::unique_ptr<QProcess> EngineHarness::start(const QStringList &vector)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!mScenarioPath.isEmpty())
        environment.insert(QStringLiteral("TXRUVO_SCENARIO"), mScenarioPath);
    process->setProcessEnvironment(environment);
    process->start(vector.first(), vector.mid(1));
    EXPECT_TRUE(process->waitForStarted()) << qPrintable(vector.first());
    return process;
}

// Any earlier BackupDrive folder is removed before the image is set up there, and the drive path
// is created afterwards inside it.
std::unique_ptr<DriveImage> EngineHarness::mountDrive(DriveImage::FileSystem fileSystem, int sizeMiB)
{
    EXPECT_TRUE(QDir(volumes() + "/BackupDrive").removeRecursively());
    auto image =
        std::make_unique<DriveImage>(fileSystem, volumes() + "/BackupDrive",
                                     fileSystem == DriveImage::FileSystem::Exfat ? "uid=0,umask=022" : "", sizeMiB);
    EXPECT_TRUE(QDir().mkpath(drive()));
    return image;
}

// The watch is added before the run starts so that events from its first moment are not lost; the
// loop ends when the run ends or when enough returns true.
void EngineHarness::killWhen(const QStringList &vector, const QString &folder, uint32_t events,
                             const std::function<bool(const inotify_event &)> &enough)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    ASSERT_GE(::inotify_add_watch(watch.get(), QFile::encodeName(folder).constData(), events), 0);
    const std::unique_ptr<QProcess> running = start(vector);
    bool done = false;
    // (QProcess learns that the run ended only when it is asked.)
    while (!done && !running->waitForFinished(0)) {
        struct pollfd ready
        {
            watch.get(), POLLIN, 0
        };
        // Both a 20 ms timeout (0) and an error (-1) go back to the finished check.
        if (::poll(&ready, 1, 20) <= 0)
            continue;
        alignas(inotify_event) char buffer[4096];
        const ssize_t size = ::read(watch.get(), buffer, sizeof buffer);
        for (ssize_t at = 0; at < size && !done;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            done = enough(*event);
            // Each record is the fixed header plus its name bytes: a 16-byte name advances by
            // sizeof(inotify_event) + 16. Records after the first accepted one in the same read
            // are skipped.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    // A run that ended by itself has no process id left to kill (0 would name this test's group).
    if (const pid_t pid = pid_t(running->processId()); pid > 0)
        ::kill(pid, SIGKILL);
    // A process that already ended counts as finished even if the wait itself reports false.
    ASSERT_TRUE(running->waitForFinished(20000) || running->state() == QProcess::NotRunning);
}

// A run that outlasts kRunTimeoutMs is recorded as a failure, but its status, streams and files
// are still collected.
EngineHarness::Run EngineHarness::collect(QProcess &process)
{
    EXPECT_TRUE(process.waitForFinished(kRunTimeoutMs));
    Run result;
    result.exitCode = process.exitCode();
    result.exitStatus = process.exitStatus();
    result.stdOut = process.readAllStandardOutput();
    result.stdErr = process.readAllStandardError();
    result.output = readText(operation() + "/OutData_0.txt");
    result.errors = QString::fromUtf8(readText(operation() + "/ErrorData_0.txt"));
    return result;
}

EngineHarness::Run EngineHarness::run(const QStringList &vector)
{
    const std::unique_ptr<QProcess> process = start(vector);
    return collect(*process);
}

// An unreadable file and an empty one both give an empty array.
QByteArray stored(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lstat reports a link's own time rather than its target's; a failed lstat gives an empty string,
// and mtime 0 gives "1970-01-01 00:00:00 +0000".
QString journalTimeOf(const QString &path)
{
    struct stat status
    {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(status.st_mtime, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss") + " +0000";
}

// Only lines starting with "txruvo notice: " are dropped; empty lines, including the one after a
// trailing newline, are kept, so the text keeps its ending.
QString withoutNotices(const QString &errors)
{
    QStringList lines = errors.split(u'\n');
    lines.removeIf([](const QString &line) { return line.startsWith(QLatin1String("txruvo notice: ")); });
    return lines.join(u'\n');
}
