/*
 * Starts the whole client shell against a web service on the sandbox, with the program's real
 * services except the one that starts the monitor. The shell then goes through the login form and
 * a quota run. Setup starts the service with its demo account. The test stores a destination drive
 * before the shell starts, so the index manager has a drive on the first login. It then drives the
 * form's fields and button, waits on the event loop for each result, and reads the stored user
 * details to see the quota the engine reported.
 */
#include "client/shell/views/frame/ClientShell.h"
#include "client/shell/main/ProgramServices.h"
#include "client/shell/main/TXMainController.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/login/LoginFormView.h"
#include "client/shell/views/login/LoginWindows.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/categories/QuellonExtension.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/PropertyList.h"

#include "support/EventLoopWait.h"
#include "support/SandboxFixture.h"
#include "support/WebServiceStandIn.h"
#include <QPushButton>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class ClientShellTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // A failed start leaves service null, and the assertion stops the test before the shell is
        // built.
        service = WebServiceStandIn::startForClient(root() + "/webservice", WebServiceStandIn::demoAccount());
        ASSERT_TRUE(service);
    }

    std::unique_ptr<WebServiceStandIn> service;
};

TEST_F(ClientShellTest, TheLoginFormLogsTheUserIn)
{
    // The program's services, less the monitor: the index manager runs on the chosen drive.
    TXMainControllerServices services = ProgramServices::programServices();
    // An empty startProgram keeps the monitor from being launched, while every other program
    // service stays real.
    services.startProgram = {};
    const QString drive = volumes() + "/BackupDrive";
    QDir().mkpath(drive);
    // The user name is given to the file manager before the destination path is asked for, and the
    // path stored there is the drive folder made above.
    TXSupportFileManager::txFileManager().setTarnixUserName("demo");
    writeText(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath),
              drive.toUtf8());
    ClientShell shell(services);
    shell.start();
    LoginWindows &login = shell.loginWindows();
    ASSERT_TRUE(login.isFloatingWindowVisible());  // first start: the form

    LoginFormView *form = login.loginForm();
    form->mUserNameTextField->setText("demo");
    form->mSecureTextField->setText("wrong");
    form->mLoginButton->click();
    // A wrong password must show the error in the form's label and leave the controller logged
    // out.
    ASSERT_TRUE(waitUntil([&] { return form->mErrorLabel->text().contains("Invalid username or password"); }));
    EXPECT_FALSE(shell.mainController().isLoggedIn());

    form->mSecureTextField->setText("demo password");
    form->mLoginButton->click();
    ASSERT_TRUE(waitUntil([&] { return shell.mainController().isLoggedIn(); }))
        << form->mErrorLabel->text().toStdString();
    EXPECT_FALSE(login.isFloatingWindowVisible());
    const QPushButton *pill = shell.windows().tabViewController()->loginButton();
    EXPECT_EQ(pill->text(), "demo");
    // The login button must be at least as wide as its size hint, so the name is not cut off.
    EXPECT_GE(pill->width(), pill->sizeHint().width()) << "the whole name shows";
    EXPECT_EQ(shell.windows().loggedInUserName(), "demo");
    EXPECT_NE(shell.mainController().dbManager(), nullptr);

    // The quota through the engine: the stand-in's 10 GiB account, stored for the monitor.
    writeText(drive + "/TarnixVidezud/demo/Computer/file", QByteArray(3072, 'x'));
    shell.mainController().calQuota();
    const QString userDetails =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::UserDetailsPath);
    ASSERT_TRUE(waitUntil([&] { return PropertyList::readDictionary(userDetails).contains("TOTALQUOTASIZE"); }));
    // The demo account's total of 10 GiB is stored scrambled, in megabytes, as 10240.000000, which
    // is 10 times 1024.
    EXPECT_EQ(
        quellonExtension::decryptedString(PropertyList::readDictionary(userDetails).value("TOTALQUOTASIZE").toString()),
        "10240.000000");
}

}  // namespace
