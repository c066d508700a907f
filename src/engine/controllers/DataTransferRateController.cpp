/*
 * Runs one bandwidth test through the engine and shows its outcome in the window. startTest stops
 * any earlier run, puts the window into its progress state with both test buttons disabled, and
 * launches the engine with itself as delegate. ruvoTaskFinished then either turns error text into
 * an alert and closes the window, or shows the last measured rate with the time one gigabyte would
 * take. mIsClosed marks a run stopped by closeWindow, so that its end is dropped silently.
 */
#include "engine/controllers/DataTransferRateController.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/FileTransferRateData.h"
#include "engine/command/EngineCommandLines.h"
#include "engine/controllers/BandwidthTestWindow.h"
#include "engine/controllers/ControllerTexts.h"
#include "engine/parsing/EngineErrorReading.h"
#include "engine/parsing/QLSYNCParser.h"

#include <algorithm>
#include <cmath>

namespace {

// The output type that ParseLineStr is asked to read as rate records in lastRate.
constexpr int kRateOutputType = 5;
// The unit after the number of a rate text ("KB/s").
constexpr qsizetype kRateUnitLength = 4;
// One gigabyte in kilobytes.
constexpr double kKilobytesPerGigabyte = 1048576;
// Far beyond any time worth showing, and still a whole number of seconds.
constexpr double kLongestTime = 1e12;

const QString kEncryptionAlert = QStringLiteral("Enter a valid encryption Key");
const QString kOldVersionAlert = QStringLiteral(
    "You are currently using an older version of the application. Download and install the latest version from ");
const QString kGenericAlert = QStringLiteral("Unable to retrieve the information. Try later.");
// The brand's web site, where the latest version is offered.
const QString kWebSiteKey = QStringLiteral("TarnixAccountWebSiteURL");

// The window texts of one kind of test, picked by textsFor for both the progress and the result
// state.
struct TestTexts
{
    QString progressTitle;  // the progress state's title tells the two tests apart
    QString progressMessage;
    QString resultTitle;
    QString resultMessage;
    QString timeEnd;  // after "It will take <time>"
};

// Any test other than Upload gets the download texts. Both tables are built once, on the first
// call.
const TestTexts &textsFor(DataTransferRateController::Test test)
{
    static const TestTexts upload{QStringLiteral(""), QStringLiteral("Upload bandwidth test is in progress..."),
                                  QStringLiteral("Upload Speed"), QStringLiteral("Your current upload speed is:"),
                                  QStringLiteral(" to upload 1GB of data")};
    static const TestTexts download{QStringLiteral(" "), QStringLiteral("Download bandwidth test is in progress..."),
                                    QStringLiteral("Download Speed"), QStringLiteral("Your current download speed is:"),
                                    QStringLiteral(" to download 1GB of data")};
    return test == DataTransferRateController::Test::Upload ? upload : download;
}

}  // namespace

DataTransferRateController::DataTransferRateController(BandwidthTestWindow &window, TXCommandExcecuterTimings timings)
    : mWindow(window)
    , mCommandExe(nullptr, timings)
{}

void DataTransferRateController::startTest(Test test)
{
    // The run it replaces reports nothing.
    if (mCommandExe.isRunning())
        mCommandExe.stopProcess();
    mTest = test;
    mIsClosed = false;
    const bool upload = test == Test::Upload;
    // Marks which of the two tests is running; the buttons stay disabled until a result is shown
    // or the window closes.
    mWindow.setTestButtonStates(upload, !upload);
    mWindow.setTestButtonsEnabled(false);
    mWindow.launchWindowWithName(textsFor(test).progressTitle, textsFor(test).progressMessage);

    mCommandExe.setCommandString(QLLocalizedString(FileKeys::executorKey(true, mUserObject.isRuvoUser())));
    mCommandExe.setCommandArguments(EngineCommandLines::bandwidthTest(mUserObject, upload));
    mCommandExe.setDelegate(this);
    mCommandExe.performAsynchronousExecutionFor(TXCommandExcecuter::kPlainRun, QString());
}

void DataTransferRateController::closeWindow()
{
    if (mCommandExe.isRunning()) {
        mIsClosed = true;
        mCommandExe.stopProcess();
    }
    mWindow.setTestButtonsEnabled(true);
    mWindow.hideWindow();
}

void DataTransferRateController::ruvoTaskFinished(TXCommandExcecuter *runner)
{
    // A run stopped by closeWindow ends here with neither alert nor result, and the flag is
    // cleared for the next run.
    if (mIsClosed) {
        mIsClosed = false;
        return;
    }
    // Any error text wins over the output, even if a rate was also printed.
    const QString errors = runner->errorStr();
    if (!errors.isEmpty())
        return fail(alertForError(errors));
    const std::optional<QString> rate = lastRate(runner->outStr());
    const std::optional<double> number = rate ? rateNumber(*rate) : std::nullopt;
    // No rate, or one without a number: nothing was measured.
    if (!number)
        return fail(kGenericAlert);
    const TestTexts &texts = textsFor(mTest);
    // Example: a rate of 512 KB/s shows "4096.00 Kb/sec" and, since 1048576 / 512 = 2048 s, "It
    // will take 34 mins 8 sec to upload 1GB of data".
    mWindow.upDateResult(dataRateText(*number),
                         QStringLiteral("It will take ") + calulateTimePerGBForSpeed(*number) + texts.timeEnd,
                         texts.resultMessage, texts.resultTitle);
    mWindow.setTestButtonsEnabled(true);
}

void DataTransferRateController::fail(const QString &alert)
{
    // closeWindow then stops an engine still running and re-enables the test buttons.
    mWindow.showAlert(alert);
    closeWindow();
}

std::optional<double> DataTransferRateController::rateNumber(const QString &rate)
{
    // The last four characters are cut off as the unit, so "512.5 KB/s" gives 512.5. A text no
    // longer than the unit, or with an infinite or NaN number, yields none.
    if (rate.size() <= kRateUnitLength)
        return std::nullopt;
    bool isNumber = false;
    const double number = rate.chopped(kRateUnitLength).trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(number))
        return std::nullopt;
    return number;
}

QString DataTransferRateController::dataRateText(double rateNumber)
{
    // Kilobytes per second become kilobits by multiplying by 8; a rate of 0 or less is shown as if
    // it were 1 KB/s.
    return QString::asprintf("%1.2f Kb/sec", rateNumber > 0 ? rateNumber * 8 : 8.0);
}

QString DataTransferRateController::calulateTimePerGBForSpeed(double rateNumber)
{
    // A rate of 0 or less counts as 1 KB/s, giving 1048576 s. The cap keeps the conversion to
    // qint64 in range for tiny positive rates.
    const double seconds =
        rateNumber > 0 ? std::min(std::floor(kKilobytesPerGigabyte / rateNumber), kLongestTime) : kKilobytesPerGigabyte;
    const qint64 total = qint64(seconds);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 rest = total % 60;
    // Under a minute only seconds are shown; under an hour, minutes plus any seconds. From an hour
    // on, seconds are dropped, so 3725 s gives "1 hours 2 mins".
    if (total < 60)
        return QStringLiteral("%1 sec").arg(total);
    if (total < 3600)
        return rest != 0 ? QStringLiteral("%1 mins %2 sec").arg(minutes).arg(rest)
                         : QStringLiteral("%1 mins").arg(minutes);
    return total % 3600 >= 60 ? QStringLiteral("%1 hours %2 mins").arg(hours).arg(minutes)
                              : QStringLiteral("%1 hours").arg(hours);
}

QString DataTransferRateController::alertForError(const QString &errors)
{
    // The checks run in a fixed order: maintenance first, then a refused key, then an old version.
    // Anything else gets the generic alert.
    const EngineErrorReading reading = EngineErrorReading::of(errors);
    if (reading.underMaintenance)
        return ControllerTexts::kMaintenanceAlert;
    if (reading.keyVerdict)
        return kEncryptionAlert;
    if (reading.oldVersion)
        return kOldVersionAlert + QLLocalizedString(kWebSiteKey);
    return kGenericAlert;
}

std::optional<QString> DataTransferRateController::lastRate(const QString &output)
{
    std::optional<QString> rate;
    FileTransferRateData record;
    // Each line is parsed into the same record. A parsed line with a null rate keeps the earlier
    // rate, and output with no rate line yields none.
    for (const QString &line : output.split(u'\n')) {
        if (QLSYNCParser::ParseLineStr(line, record, kRateOutputType) == QLSYNCParser::Parsed &&
            !record.FileTransferRate().isNull())
            rate = record.FileTransferRate();
    }
    return rate;
}
