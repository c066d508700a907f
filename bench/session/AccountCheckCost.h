#pragma once

#include "../common/Median.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

// What the account check costs an engine start: the engine answers a question that needs no
// stored data (the versions of an item the drive lacks) after checking the account's password
// and key against the drive's account record, as every run of a session does. Timed against the
// same start carrying no account: the first start of a session (a runtime folder of its own,
// where no proof of the values is kept yet, so the slow hash is checked in full) and a later
// one (the session's runtime folder, whose proofs the session's engines kept).
class AccountCheckCost
{
public:
    // Milliseconds by the clock, and of processor time (the engine's user and system time, which a
    // busy machine's queue for a processor does not swell).
    struct Cost
    {
        double wallMs = 0;
        double cpuMs = 0;
    };
    struct Medians
    {
        Cost bare;   // a start carrying no account
        Cost first;  // the account check of a session's first start, less bare
        Cost later;  // that of each later start, less bare
    };

    // engine, the data root the session stores to and the remote of its account; the private
    // files the session's values are written to go into `scratch`.
    AccountCheckCost(const QString &engine, const QString &dataRoot, const QString &remote, const QString &scratch)
        : mEngine(engine)
        , mDataRoot(dataRoot)
        , mRemote(remote)
        , mScratch(scratch)
    {}

    // The session's values as its engines get them; the session's runtime folder is the
    // environment's XDG_RUNTIME_DIR.
    Medians measure(const QByteArray &password, const QByteArray &key, int starts)
    {
        QDir().mkpath(mScratch);
        writePrivate(mScratch + "/password", password);
        writePrivate(mScratch + "/key", key);
        const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
        Series bare, first, later;
        for (int i = 0; i < starts; ++i) {
            const QString fresh = mScratch + QStringLiteral("/runtime%1").arg(mFreshFolders++);
            QDir().mkpath(fresh);
            QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            const Cost none = timeStart(false, session);
            bare.add(none, {});
            first.add(timeStart(true, fresh), none);
            later.add(timeStart(true, session), none);
        }
        return {bare.medians(), first.medians(), later.medians()};
    }

private:
    struct Series
    {
        std::vector<double> wall;
        std::vector<double> cpu;
        void add(Cost cost, Cost less)
        {
            wall.push_back(cost.wallMs - less.wallMs);
            cpu.push_back(cost.cpuMs - less.cpuMs);
        }
        Cost medians() const { return {median(wall), median(cpu)}; }
    };

    static double childrenCpuMs()
    {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        const auto ms = [](const timeval &time) { return time.tv_sec * 1e3 + time.tv_usec / 1e3; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }

    static void writePrivate(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
            !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            std::abort();
    }

    Cost timeStart(bool withAccount, const QString &runtimeFolder) const
    {
        QStringList arguments{"--version-info", "--portable", "--portable-dest=" + mDataRoot, "--proxy="};
        if (withAccount)
            arguments << "--password-file=" + mScratch + "/password"
                      << "--pvt-key=" + mScratch + "/key";
        arguments << mRemote;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        QProcess engine;
        engine.setProcessEnvironment(environment);
        engine.setStandardOutputFile(QProcess::nullDevice());
        const double cpuBefore = childrenCpuMs();
        QElapsedTimer clock;
        clock.start();
        engine.start(mEngine, arguments);
        if (!engine.waitForFinished(-1) || engine.exitStatus() != QProcess::NormalExit) {
            std::fprintf(stderr, "the engine's version list did not end\n");
            std::abort();
        }
        const Cost cost{clock.nsecsElapsed() / 1e6, childrenCpuMs() - cpuBefore};
        // A refusal of the account would time a start that stopped short.
        const QByteArray errors = engine.readAllStandardError();
        if (errors.contains("mismatch") || errors.contains("verification failed") || errors.contains("account")) {
            std::fprintf(stderr, "the engine refused the account: %s\n", errors.constData());
            std::abort();
        }
        return cost;
    }

    QString mEngine;
    QString mDataRoot;
    QString mRemote;
    QString mScratch;
    int mFreshFolders = 0;
};
