#include "fuzz/FuzzTargets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The list the build and scripts/fuzz take the targets from names every target this replay runs, in its order.
TEST(FuzzCorpus, EveryTargetIsFuzzedAndReplayed)
{
    QFile list(QStringLiteral(TX_FUZZ_TARGET_LIST));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList replayed;
    for (const FuzzTargets::Target &target : FuzzTargets::all())
        replayed << target.name;
    EXPECT_EQ(QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts), replayed);
}

// Each saved input runs through its target to the end: no crash, no hang.
TEST(FuzzCorpus, EverySavedInputIsReadWithoutFault)
{
    for (const FuzzTargets::Target &target : FuzzTargets::all()) {
        const QDir folder(QStringLiteral(TX_FUZZ_CORPUS) + '/' + target.name);
        const QStringList inputs = folder.entryList(QDir::Files);
        EXPECT_FALSE(inputs.isEmpty()) << "no corpus for " << target.name.toStdString();
        for (const QString &name : inputs) {
            SCOPED_TRACE((target.name + '/' + name).toStdString());
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            target.run(file.readAll());
        }
    }
}
