#include "ManagerFixture.h"

#include "index/journals/JournalFiles.h"
#include "index/manager/IndexGate.h"
#include "support/WriterProcesses.h"

#include <functional>

// Another process (the backup daemon, a second client) writes journals while this one looks at the
// folder: it always has one there, being written or finished, and finishes one every moment. A look
// never misses the journal it is renaming, and never takes the one it is making for a dead writer's.
namespace {

constexpr char kFolderVariable[] = "TX_TEST_JOURNAL_FOLDER";
constexpr int kLooks = 2000;

class JournalLooksTest : public ManagerFixture
{};

struct Look
{
    const char *name;
    // What the look found wrong; empty when it found what it should.
    std::function<QString()> fault;
};

TEST_F(JournalLooksTest, AJournalFinishedOrMadeMeanwhileIsNeverMissedNorTakenForADeadWriters)
{
    QDir().mkpath(indexFolder());
    // The gate of a manager whose thread has ended: it merges nothing while the writer works, and
    // answers as a running one.
    startManager();
    manager->stopDBOperation();
    manager->waitUntilStopped();
    const Look looks[] = {
        {"the waiting journals",
         [this] { return JournalFiles::waitingNames(indexFolder()).isEmpty() ? QString("nothing waits") : QString(); }},
        {"the ended writers",
         [this] {
             const QStringList taken = JournalFiles::finishAbandoned(indexFolder());
             return taken.isEmpty() ? QString() : "finished a live writer's " + taken.join(", ");
         }},
        {"the gate",
         [this] {
             const IndexGate::Writers writers = IndexGate::now(manager.get(), kUser, false);
             if (writers.unlistedFiles)
                 return "a death noted: " + manager->unlistedFilesReason().value_or(QString());
             return writers.catchingUp ? QString() : QString("caught up");
         }},
    };
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        QStringList faults;
        readWhileAnotherProcessWrites("JournalWriterProcess.FinishesAJournalEveryMoment", kLooks,
                                      [&] {
                                          if (const QString fault = look.fault(); !fault.isEmpty())
                                              faults << fault;
                                      },
                                      {{kFolderVariable, indexFolder()}});
        EXPECT_EQ(faults.size(), 0) << faults.mid(0, 5).join('\n').toStdString();
    }
}

// The writer process of the test above; run alone, it writes once. Each round makes the next journal,
// lets the finished one go (as a merge does) and finishes the new one, so the folder always holds one.
using JournalWriterProcess = WriterProcessFixture;

TEST_F(JournalWriterProcess, FinishesAJournalEveryMoment)
{
    const QString folder = qEnvironmentVariable(kFolderVariable, root());
    QDir().mkpath(folder);
    QString finished;
    EXPECT_GE(writeUntilStopped([&](int) {
                  const QString writing = JournalFiles::createJournal(folder);
                  ASSERT_FALSE(writing.isEmpty());
                  if (!finished.isEmpty())
                      JournalFiles::removeJournal(finished);
                  JournalFiles::finish(writing);
                  finished = writing.chopped(qsizetype(strlen(JournalFiles::kProgressExtension)));
              }),
              1);
    JournalFiles::removeJournal(finished);
}

}  // namespace
