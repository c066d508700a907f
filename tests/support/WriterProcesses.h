#pragma once

#include "support/SandboxFixture.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

// Two or more processes writing one file at once: the test program run again,
// once per role, with only the writer test; each sees its role (writerRole) and
// waits until all are released (waitForTheStart). The environment the caller's
// fixture set up (the moved roots) goes with them, and the extra entries.
// Reports each writer's failures as the caller's.
void runWritersTogether(const QString &writerTest, const QStringList &roles,
                        const QMap<QString, QString> &extraEnvironment = {});

// The test program run again with only `test`, in the given role (writerRole()), and left running
// with the caller's environment (its sandbox's roots) and the extra entries: the caller speaks to
// it through its standard input and output, and ends or kills it. It runs whatever shard the
// caller's program runs.
std::unique_ptr<QProcess> startInRole(const QString &test, const QString &role,
                                      const QMap<QString, QString> &extraEnvironment = {});

// In a writer process: its role; empty when the writer test runs alone.
QString writerRole();
void waitForTheStart();

// A file that one process rewrites whole while another reads it: the writer test run
// in a process of its own (writeUntilStopped), and `reads` calls of read here, all made
// while it writes (they begin once its first write is done; it stops after them).
void readWhileAnotherProcessWrites(const QString &writerTest, int reads, const std::function<void()> &read,
                                   const QMap<QString, QString> &extraEnvironment = {});
// In that writer process: write(0), write(1), ... until the reader is done (run alone:
// once). The number of writes.
int writeUntilStopped(const std::function<void(int)> &write);

// The fixture of a writer test: in a writer process the caller's sandbox is used;
// run alone, the test has one of its own.
class WriterProcessFixture : public SandboxFixture
{
protected:
    void SetUp() override
    {
        if (writerRole().isEmpty())
            SandboxFixture::SetUp();
    }
    void TearDown() override
    {
        if (writerRole().isEmpty())
            SandboxFixture::TearDown();
    }
};
