// Two clients' Backup Nows in one home, each in a process of its own, beside the daemon's jobs.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

// A client's Backup Now in a process of its own, as a second client window or a client of another
// account in the same home runs it: it claims its account's run at its start, says what the claim
// answered, and holds it until it is told to end (it then takes its name away) or is killed.
class BackupNowClient
{
public:
    explicit BackupNowClient(const QString &account)
        : mProcess(startInRole("BackupNowClientProcess.ClaimsItsAccountUntilToldToEnd", account))
    {}
    ~BackupNowClient() { kill(); }

    // What the claim answered: "claimed", or why it was held or failed; empty when the process said nothing.
    QString claim()
    {
        while (!mOutput.contains(kAnswered) && mProcess->waitForReadyRead(60000))
            mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
        const qsizetype at = mOutput.indexOf(kAnswered);
        return at < 0 ? QString() : mOutput.mid(at + kAnswered.size()).section(u'\n', 0, 0);
    }
    // Tells it to end its Backup Now; true once it has taken its claim back and ended.
    bool end()
    {
        mProcess->write("end\n");
        mProcess->closeWriteChannel();
        if (!mProcess->waitForFinished(60000))
            return false;
        mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
        return mProcess->exitCode() == 0 && mOutput.contains(QStringLiteral("ended: 1"));
    }
    void kill()
    {
        if (mProcess->state() == QProcess::NotRunning)
            return;
        mProcess->kill();
        mProcess->waitForFinished(60000);
    }
    const QString &output() const { return mOutput; }

    static inline const QString kAnswered = QStringLiteral("claim: ");

private:
    std::unique_ptr<QProcess> mProcess;
    QString mOutput;
};

using BackupNowClientProcess = WriterProcessFixture;

// The client process of BackupNowClient (run alone, it claims "ann" in a sandbox of its own and ends).
TEST_F(BackupNowClientProcess, ClaimsItsAccountUntilToldToEnd)
{
    const QString account = writerRole().isEmpty() ? QStringLiteral("ann") : writerRole();
    ScheduledBackupStatus::BackupNowClaim run = ScheduledBackupStatus::claimForBackupNow(account);
    const QString answer = run.claim.claimed ? QStringLiteral("claimed") : run.claim.heldBy + run.claim.error;
    std::printf("%s%s\n", qPrintable(BackupNowClient::kAnswered), qPrintable(answer));
    std::fflush(stdout);
    std::string word;
    if (writerRole().isEmpty()) {
        EXPECT_TRUE(run.claim.claimed) << answer.toStdString();
    } else {
        std::getline(std::cin, word);  // until the test says "end"
    }
    std::printf("ended: %d\n", int(ScheduledBackupStatus::endBackupNow(run)));
    std::fflush(stdout);
}

// What a second client does while the first client's Backup Now of "ann" runs.
struct SecondClient
{
    const char *account;
    enum Act
    {
        Claims,
        Ends,
        IsKilled,
    } act;
};

void PrintTo(const SecondClient &second, std::ostream *out)
{
    static const char *const acts[] = {"claims", "ends", "is killed"};
    *out << second.account << " " << acts[second.act];
}

class TwoClientsTest : public DaemonClockTest, public testing::WithParamInterface<SecondClient>
{};

// Two clients in one home, of two accounts or two windows of one account: each claim is kept by its
// own name, and no other client's claim, end or death takes the first one's away. A job of the first
// account that comes due meanwhile waits for its Backup Now, and runs once that has ended. A second
// window of the same account is refused while the first one's Backup Now runs.
TEST_P(TwoClientsTest, AJobOfTheFirstAccountNeverRunsBesideItsBackupNow)
{
    const SecondClient second = GetParam();
    const QString secondAccount = QString::fromLatin1(second.account);
    const bool sameAccount = secondAccount == "ann";
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();

    BackupNowClient first("ann");
    ASSERT_EQ(first.claim(), "claimed") << first.output().toStdString();
    BackupNowClient other(secondAccount);
    EXPECT_EQ(other.claim(), sameAccount ? ScheduledBackupStatus::kBackupNowRunsElsewhere : QStringLiteral("claimed"))
        << other.output().toStdString();
    if (second.act == SecondClient::Ends) {
        EXPECT_TRUE(other.end()) << other.output().toStdString();
    }
    if (second.act == SecondClient::IsKilled)
        other.kill();
    const bool secondNamed = !sameAccount && second.act != SecondClient::Ends;  // a killed one's name stays
    const QStringList running = secondNamed ? QStringList{"ann", secondAccount} : QStringList{"ann"};
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), running);

    for (int minute = 0; minute <= 2; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the first client's Backup Now of ann runs";
    }
    ASSERT_TRUE(first.end()) << first.output().toStdString();
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"),
              secondNamed ? QStringList{secondAccount} : QStringList());
    now = at.addSecs(3 * 60 + 5);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run once the Backup Now has ended, not missed";
    if (second.act == SecondClient::Claims) {
        EXPECT_TRUE(other.end()) << other.output().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    SecondClientOfAnotherAccountOrWindow, TwoClientsTest,
    testing::Values(SecondClient{"bob", SecondClient::Claims}, SecondClient{"bob", SecondClient::Ends},
                    SecondClient{"bob", SecondClient::IsKilled}, SecondClient{"ann", SecondClient::Claims},
                    SecondClient{"ann", SecondClient::Ends}, SecondClient{"ann", SecondClient::IsKilled}));

}  // namespace
