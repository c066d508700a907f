#include "IndexFixture.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<int> gKeptJournals{0};

void countKeptJournals(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.contains("journal kept") || message.contains("journals kept"))
        ++gKeptJournals;
}

// A journal merge that waits for the test's leave before it starts, in a
// child process of its own.
class GatedJournal : public MergeableJournal
{
public:
    struct Gate
    {
        std::mutex lock;
        std::condition_variable changed;
        int allowed = 0;  // guarded by lock
        bool stopped = false;
        FILE *reports = nullptr;
    };

    GatedJournal(const IndexTimings &timings, Gate &gate)
        : mJournal(timings)
        , mGate(gate)
    {}

    bool openDatabaseAtPath(const QString &folder, const QString &name, QString *error) override
    {
        mName = name;
        return mJournal.openDatabaseAtPath(folder, name, error);
    }

    Outcome updateMasterDatabase(const QString &folder, const QString &user, QString *error) override
    {
        fprintf(mGate.reports, "merging %s\n", qPrintable(mName));
        std::unique_lock lock(mGate.lock);
        mGate.changed.wait(lock, [this] { return mGate.allowed > 0 || mGate.stopped; });
        if (mGate.allowed > 0)
            --mGate.allowed;
        lock.unlock();
        return mJournal.updateMasterDatabase(folder, user, error);
    }

    void closeDatabase() override { mJournal.closeDatabase(); }
    void removeDataBaseAtPath(const QString &path) override { mJournal.removeDataBaseAtPath(path); }

private:
    TXDatabaseWrapper mJournal;
    QString mName;
    Gate &mGate;
};

// One pass over an index folder in a forked process, as the client's or the
// daemon's. It reports a line for each step ("busy" once while another merge
// holds the folder, "merging <journal>" before each journal, "done <kept>" at
// the end, with the count of journals it had to keep) and takes 'g' to let one
// journal merge, 's' to stop as an ending program does.
class MergePeer
{
public:
    MergePeer(const QString &folder, const QString &user, const IndexTimings &timings)
    {
        int commands[2];
        int reports[2];
        if (::pipe(commands) != 0 || ::pipe(reports) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(commands[1]);
            ::close(reports[0]);
            run(folder, user, timings, commands[0], reports[1]);
        }
        ::close(commands[0]);
        ::close(reports[1]);
        mCommands = commands[1];
        mReports = ::fdopen(reports[0], "r");
    }

    ~MergePeer()
    {
        if (mPid > 0 && !mEnded) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
        if (mReports)
            ::fclose(mReports);
        if (mCommands >= 0)
            ::close(mCommands);
    }

    // Waits for the next line; empty once the process is gone.
    std::string nextLine()
    {
        char line[4096];
        if (!mReports || !::fgets(line, sizeof line, mReports))
            return {};
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    void allowOneJournal() { send('g'); }
    void stop() { send('s'); }

    // Waits for the process to end; its exit status, or -1.
    int exitStatus()
    {
        int status = 0;
        if (mPid <= 0 || ::waitpid(mPid, &status, 0) != mPid)
            return -1;
        mEnded = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    [[noreturn]] static void run(const QString &folder, const QString &user, const IndexTimings &timings, int commands,
                                 int reportsFd)
    {
        qInstallMessageHandler(countKeptJournals);
        GatedJournal::Gate gate;
        gate.reports = ::fdopen(reportsFd, "w");
        ::setvbuf(gate.reports, nullptr, _IOLBF, 0);
        std::atomic<bool> saidBusy{false};
        DataBaseWrapper merger([&] { return std::make_unique<GatedJournal>(timings, gate); },
                               std::chrono::milliseconds(1),
                               [&](std::chrono::milliseconds pause) {
                                   if (!saidBusy.exchange(true))
                                       fprintf(gate.reports, "busy\n");
                                   std::this_thread::sleep_for(pause);
                               });
        std::thread listener([&] {
            char command = 0;
            while (::read(commands, &command, 1) == 1) {
                std::lock_guard lock(gate.lock);
                if (command == 'g') {
                    ++gate.allowed;
                } else {
                    gate.stopped = true;
                    merger.stopMerging();
                }
                gate.changed.notify_all();
            }
        });
        listener.detach();
        merger.updateMasterDataBase(folder, user);
        fprintf(gate.reports, "done %d\n", gKeptJournals.load());
        ::fflush(gate.reports);
        ::_exit(0);
    }

    void send(char command)
    {
        if (mCommands >= 0)
            (void)!::write(mCommands, &command, 1);
    }

    pid_t mPid = -1;
    bool mEnded = false;
    int mCommands = -1;
    FILE *mReports = nullptr;
};

// The client and the backup daemon merge the same user's journals: one pass at
// a time, each listing the journals once it holds the folder, so that none
// tries a journal the other merged and removed, nor merges an older one again
// after a newer.
class MergeAcrossProcessesTest : public IndexFixture
{
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    std::unique_ptr<MergePeer> startPeer() { return std::make_unique<MergePeer>(folder(), kUser, kShortTimings); }
};

TEST_F(MergeAcrossProcessesTest, TwoProcessesMergeOneAtATimeAndTheLastJournalWins)
{
    QList<JournalRow> added{{"/d/f.txt"}};
    QStringList kept;
    for (int i = 0; i < 20; ++i) {
        added.append({QString("/d/keep%1.txt").arg(i, 2, 10, QChar('0'))});
        kept.append(QString("'/d/''keep%1.txt'").arg(i, 2, 10, QChar('0')));
    }
    writeJournal(added);
    writeJournal({{"/d/f.txt", "DELETE"}});

    const auto first = startPeer();
    ASSERT_EQ(first->nextLine().rfind("merging ", 0), 0u);
    const auto second = startPeer();
    ASSERT_EQ(second->nextLine(), "busy") << "the second merge must wait while the first holds the folder";

    first->allowOneJournal();
    EXPECT_EQ(first->nextLine().rfind("merging ", 0), 0u);
    first->allowOneJournal();
    EXPECT_EQ(first->nextLine(), "done 0");
    EXPECT_EQ(first->exitStatus(), 0);
    // The journals were gone when the second got the folder: it tries none.
    EXPECT_EQ(second->nextLine(), "done 0");
    EXPECT_EQ(second->exitStatus(), 0);

    EXPECT_EQ(fileRows(), kept);
    EXPECT_EQ(folderEntries(), QStringList{kUser + ".qlenc"});
}

TEST_F(MergeAcrossProcessesTest, AProgramEndingWhileAnotherMergesEndsAtOnce)
{
    writeJournal({{"/d/a.txt"}});
    const auto first = startPeer();
    ASSERT_EQ(first->nextLine().rfind("merging ", 0), 0u);
    const auto second = startPeer();
    ASSERT_EQ(second->nextLine(), "busy");

    second->stop();
    EXPECT_EQ(second->nextLine(), "done 0");
    EXPECT_EQ(second->exitStatus(), 0) << "ended while the first still holds the folder";

    first->allowOneJournal();
    EXPECT_EQ(first->nextLine(), "done 0");
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
}

}  // namespace
