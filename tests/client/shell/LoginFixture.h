#pragma once

#include "FakeViews.h"
#include "client/shell/main/TXMainController.h"
#include "support/EventLoopWait.h"
#include "support/SandboxFixture.h"
#include "support/WebServiceStandIn.h"

#include "common/files/TXSupportFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <functional>
#include <memory>

// A client without windows against the stand-in web service and the stand-in
// engine, inside a sandbox: fake views, a quota the test answers, and index
// workers that only count.
class LoginFixture : public SandboxFixture
{
protected:
    // The path is resolved through the same shared support file manager that chooseDrive sets the
    // user name on.
    static QString pathOf(ApplicationFile file)
    {
        return TXSupportFileManager::txFileManager().pathForApplicationFile(file);
    }

    // Each worker adds one to the shared counter when built and takes one off when destroyed, so a
    // test can read how many are alive. start does nothing and dbManager returns null.
    struct CountingIndexWorker : IndexWorker
    {
        explicit CountingIndexWorker(std::atomic<int> &alive)
            : mAlive(alive)
        {
            ++mAlive;
        }
        ~CountingIndexWorker() override { --mAlive; }
        void start(QLApplicationDelegate &) override {}
        TarnixDBManager *dbManager() override { return nullptr; }
        std::atomic<int> &mAlive;
    };

    void SetUp() override
    {
        // The sandbox is set up first so that root() is valid for the service's directory; an
        // assertion failing here stops the test.
        SandboxFixture::SetUp();
        service = WebServiceStandIn::startForClient(root() + "/webservice", accounts());
        ASSERT_TRUE(service);
    }

    void TearDown() override
    {
        // The controller goes first, then the service, then the sandbox it lives in.
        controller.reset();
        service.reset();
        SandboxFixture::TearDown();
    }

    static QJsonObject accounts()
    {
        // The seeded accounts: demo (default key, linked to a sync account), private (with a
        // stored private key), fresh (cnfgstat "NOT SET") and plain (credentials only).
        return QJsonObject{
            {"accounts",
             QJsonArray{QJsonObject{{"username", "demo"},
                                    {"password", "demo password"},
                                    {"enctype", "default"},
                                    {"username_sync", "demo.sync"},
                                    {"password_sync", "sync password"},
                                    {"email", "demo@example.com"},
                                    {"quota", "5120"},
                                    {"plan", "Personal"}},
                        QJsonObject{{"username", "private"},
                                    {"password", "private password"},
                                    {"enctype", "private"},
                                    {"pvtkey", "my-private-key"}},
                        QJsonObject{{"username", "fresh"}, {"password", "fresh password"}, {"cnfgstat", "NOT SET"}},
                        QJsonObject{{"username", "plain"}, {"password", "plain password"}}}},
            {"syncAccounts", QJsonArray{QJsonObject{{"username", "demo.sync"},
                                                    {"password", "sync password"},
                                                    {"ruvosrvrip", "127.0.0.9"},
                                                    {"ruvowebsrvrip", "127.0.0.8"}}}},
        };
    }

    // A new client, as at a program start; the test's quota answer goes to every measurement.
    TXMainController &startClient()
    {
        // The previous controller is destroyed before the views it was built on are replaced.
        controller.reset();
        mainView = std::make_unique<FakeMainView>();
        loginView = std::make_unique<FakeLoginView>();
        TXMainControllerServices services;
        services.makeIndexWorker = [this] { return std::make_unique<CountingIndexWorker>(indexWorkersAlive); };
        // Counts each measurement and answers at once with quotaAnswer, which stays empty unless
        // the test set it.
        services.measureQuota = [this](TXMainController &, auto done) {
            ++quotaMeasurements;
            done(quotaAnswer);
        };
        // mainView fills two of the constructor's view parameters.
        controller = std::make_unique<TXMainController>(*mainView, *loginView, *mainView, services, timings);
        // Runs the start-up a program launch would run.
        controller->awakeFromNib();
        return *controller;
    }

    // The drive the user's next login takes as its destination.
    QString chooseDrive(const QString &user, const QString &volume = QStringLiteral("Drive"))
    {
        const QString path = volumes() + '/' + volume;
        QDir().mkpath(path);
        // The user name is set before the lookup so that DestinationDrivePath resolves for that
        // user.
        TXSupportFileManager::txFileManager().setTarnixUserName(user);
        writeText(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath),
                  path.toUtf8());
        return path;
    }

    // Types the credentials into the form and presses the login button; waits for the answer.
    bool logIn(const QString &user, const QString &password)
    {
        loginView->user = user;
        loginView->pass = password;
        // The login is over when the main view is enabled or the floating form is shown once more;
        // the count is taken first to tell a new showing from an old one.
        const int shownBefore = loginView->floatingShown;
        // Cleared so that an earlier enabled state is not taken as this login's success.
        mainView->enabled = false;
        controller->loginViewController().performLogin();
        return waitUntil([&] { return mainView->enabled || loginView->floatingShown > shownBefore; });
    }

    std::unique_ptr<WebServiceStandIn> service;
    std::unique_ptr<FakeMainView> mainView;
    std::unique_ptr<FakeLoginView> loginView;
    std::unique_ptr<TXMainController> controller;
    std::optional<QVariantMap> quotaAnswer;
    // Starts from the default timings and sets the account-details, e-mail-lookup and sync-request
    // limits to 5000 ms each.
    TXMainControllerTimings timings = [] {
        TXMainControllerTimings shorter;
        shorter.login.validator.accountDetails = std::chrono::milliseconds(5000);
        shorter.login.validator.emailLookup = std::chrono::milliseconds(5000);
        shorter.syncRequest = std::chrono::milliseconds(5000);
        return shorter;
    }();
    int quotaMeasurements = 0;
    std::atomic<int> indexWorkersAlive{0};  // a stopped worker ends on another thread
};
