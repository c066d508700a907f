#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// While it lives, the programs start the real engine through a script that first opens the
// private key file it is given to group and others: a key file others can read, as the engine
// meets it. The script's folder stands in for TX_BIN_DIR, the other programs linked into it.
class KeyFileOpenToOthers
{
public:
    explicit KeyFileOpenToOthers(const QString &folder)
        : mSavedBin(qgetenv("TX_BIN_DIR"))
    {
        const QString bin = QString::fromUtf8(mSavedBin);
        QDir().mkpath(folder);
        for (const QFileInfo &program : QDir(bin).entryInfoList(QDir::Files | QDir::Executable))
            if (program.fileName() != QLatin1String("txruvo"))
                QFile::link(program.absoluteFilePath(), folder + "/" + program.fileName());
        QFile script(folder + "/txruvo");
        mReady = script.open(QIODevice::WriteOnly) &&
                 script.write("#!/bin/sh\n"
                              "for a in \"$@\"; do case \"$a\" in --pvt-key=*) chmod 0644 \"${a#--pvt-key=}\";; esac; "
                              "done\nexec '" +
                              QFile::encodeName(bin) + "/txruvo' \"$@\"\n") > 0 &&
                 script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("TX_BIN_DIR", QFile::encodeName(folder));
    }
    ~KeyFileOpenToOthers() { qputenv("TX_BIN_DIR", mSavedBin); }
    KeyFileOpenToOthers(const KeyFileOpenToOthers &) = delete;
    KeyFileOpenToOthers &operator=(const KeyFileOpenToOthers &) = delete;

    bool ready() const { return mReady; }

private:
    QByteArray mSavedBin;
    bool mReady = false;
};
