#pragma once

#include "support/SandboxFixture.h"

#include "common/categories/QuellonExtension.h"
#include "common/context/ProgramContext.h"
#include "common/files/IndexFolderPlace.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"
#include "common/utility/QLUtility.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"
#include "support/IPCMessageRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

// The account "ann" as the client leaves it after a login: stored login
// details, a backup set of a small tree and the drive "Drive" (the computer
// "Office" with no computer folder chosen: its backups go to the drive's
// folder "Office"), and a listener in the monitor's place. Records are written with
// the monitor's own store, as the monitor writes them.
class DaemonFixture : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        if (!mBrand.isEmpty()) {
            qputenv("TX_BRAND", mBrand);
            ProgramContext::current().texts().reload();
        }
        qputenv("TX_COMPUTER_NAME", "Office");
        qunsetenv("TXRUVO_SCENARIO");
        for (int i = 0; i < 6; ++i)
            writeText(QStringLiteral("%1/docs %2/file %3.txt").arg(tree()).arg(i % 2).arg(i),
                      QByteArray(300 * (i + 1), char('a' + i)));
        QDir().mkpath(QFileInfo(userFile("LoginDetailsFilePath")).absolutePath());
        ASSERT_TRUE(PropertyList::write(userFile("LoginDetailsFilePath"),
                                        QVariantMap{{"Username", "ann"},
                                                    {"TarnixUsername", "ann"},
                                                    {"QuellonUserName", "ann"},
                                                    {"EncodedPassword", "TXE1:pw"},
                                                    {"EncodedKey", "TXE1:key"},
                                                    {"serverName", "10.0.0.1"}},
                                        PropertyList::kOwnerReadWrite));
        QDir().mkpath(drive());
        writeText(userFile("DestinationDrivePath"), drive().toUtf8());
        ASSERT_TRUE(PropertyList::write(backupSet(), QVariantList{tree()}));
        mStore = std::make_unique<TarnixSchedulerController>();
    }

    void TearDown() override
    {
        mListener.reset();
        mStore.reset();
        qunsetenv("TX_COMPUTER_NAME");
        qunsetenv("TXRUVO_SCENARIO");
        SandboxFixture::TearDown();
    }

    // The login of a storage-server account as a login stores it, with its password and
    // private key scrambled (none when empty): what the engine's quota query is given.
    void storeStorageServerLogin(const QString &password, const QString &privateKey)
    {
        QVariantMap login = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
        if (!password.isEmpty())
            login.insert("TarnixPassword", quellonExtension::encryptedString(password));
        if (!privateKey.isEmpty())
            login.insert("pvtkey", quellonExtension::encryptedString(privateKey));
        ASSERT_TRUE(PropertyList::write(userFile("LoginDetailsFilePath"), login, PropertyList::kOwnerReadWrite));
        ASSERT_TRUE(PropertyList::write(userFile("RuvoUserDetails"), QVariantMap{{"isRuvoUser", "1"}}));
    }

    // The engine holds each run after it has reported the given number of files, while the
    // returned file is there ("<file>.reached" says a run got there); the scenario file is
    // scenarioFile(). The mark of an earlier hold goes first, so that it tells of a run started from now on.
    QString holdEngineAfterFiles(int files)
    {
        const QString hold = root() + "/engine.hold";
        QFile::remove(hold + ".reached");
        writeText(hold, "");
        EXPECT_TRUE(PropertyList::write(
            scenarioFile(), QVariantMap{{"stopAfterFiles", files}, {"stopMode", "hold"}, {"holdFile", hold}}));
        qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
        return hold;
    }
    QString scenarioFile() const { return root() + "/scenario.plist"; }

    static QString userFile(const QString &key)
    {
        return QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString(key), {QStringLiteral("ann")}));
    }
    QString tree() const { return root() + "/tree"; }
    QString drive() const { return volumes() + "/Drive"; }
    QString backupSet() const { return userFile("BackupsetPath"); }
    static QString brandFolder() { return LocalizedText::brandFolderName() + "Videzud"; }
    QString dataRoot() const { return drive() + "/" + brandFolder() + "/ann/Office"; }

    QString indexFolderOnTheDrive() const
    {
        return IndexFolderPlace::privateFolder(drive() + "/" + brandFolder() + "/ann/.index");
    }
    QString mainIndexOnTheDrive() const { return indexFolderOnTheDrive() + "/ann.qlenc"; }
    // How many files of the tree the drive's index holds now, read without merging anything.
    qint64 filesInIndex() const
    {
        FMDatabase index(mainIndexOnTheDrive());
        if (!QFileInfo::exists(index.databasePath()) || !index.open())
            return -1;
        auto rows = index.executeQuery("SELECT count(*) FROM qlfile WHERE NAME LIKE '%.txt%'");
        return rows && rows->next() ? rows->longLongIntForColumnIndex(0) : -1;
    }

    TarnixScheduleItem record(int frequency, const QDateTime &time) const
    {
        TarnixScheduleItem item;
        item.setFrequency(frequency);
        item.setScheduleTime(time);
        item.setUsername("ann");
        item.setTarnixUserName("ann");
        item.setDestination("My" + LocalizedText::brandFolderName());
        item.setProcessReferenceFile(backupSet());
        item.setDisplayDesktopNotification(true);
        return item;
    }

    TarnixSchedulerController &store() { return *mStore; }
    static QString daemonTrace() { return QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath"))); }
    // The record as the monitor reads it now.
    std::optional<TarnixScheduleItem> archived(const TarnixScheduleItem &item) const
    {
        for (const TarnixScheduleItem &r :
             mStore->tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()))
            if (r.isSameRecord(item))
                return r;
        return std::nullopt;
    }
    int statusOf(const TarnixScheduleItem &item) const
    {
        const auto r = archived(item);
        return r ? r->status() : -1;
    }

    // Listens in the monitor's place.
    void listenAsMonitor()
    {
        mListener = std::make_unique<MessageSendingModule>();
        mListener->setDelegate(&mMessages);
        const QString login =
            qEnvironmentVariable("USER").isEmpty() ? QDir::home().dirName() : qEnvironmentVariable("USER");
        ASSERT_TRUE(
            mListener->setupConnection(MessageSendingModule::monitorName(QLUtility::machineID(), login), QString()));
    }
    // The monitor quits.
    void stopListeningAsMonitor() { mListener.reset(); }
    // The payloads of the messages of one type.
    QVariantList messagesOfType(IPCMessageType type) const
    {
        QVariantList payloads;
        for (const QVariant &message : mMessages.messages())
            if (IPCMessage::typeOf(message.toList()) == type)
                payloads << message.toList().value(0);
        return payloads;
    }

    QStringList treeFiles() const
    {
        QStringList files;
        QDirIterator it(tree(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    // Every file of the tree is on the drive below the data root with its bytes.
    void expectDriveHoldsTree() const
    {
        for (const QString &file : treeFiles()) {
            const QString stored = dataRoot() + file;
            ASSERT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
            EXPECT_EQ(readText(stored), readText(file)) << stored.toStdString();
        }
    }

    IPCMessageRecorder mMessages;
    QByteArray mBrand;  // the program name whose brand the test's side takes; empty: the first brand

private:
    std::unique_ptr<TarnixSchedulerController> mStore;
    std::unique_ptr<MessageSendingModule> mListener;
};
