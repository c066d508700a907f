#include "common/categories/QuellonExtension.h"
#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/errorreport/ErrorReport.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"
#include "support/WebServiceStandIn.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first; the helper returns void, which gtest requires for ASSERT_TRUE
// inside it.
void writePlist(const QString &path, const QVariantMap &values)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(PropertyList::write(path, values));
}

class SendErrorReportTest : public SandboxFixture
{
protected:
    TXSupportFileManager &files() { return TXSupportFileManager::txFileManager(); }

    void writeLastLogin()
    {
        // Gives the controller a logged-in user named "demo" on server "ruvo1".
        writePlist(files().pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath),
                   {{"TarnixUsername", "demo"}, {"QuellonUserName", "demo"}, {"serverName", "ruvo1"}});
    }

    void startService(const QJsonObject &failures = {})
    {
        service = WebServiceStandIn::startForClient(root() + "/webservice", QJsonObject{{"failures", failures}});
        ASSERT_TRUE(service);
    }

    std::unique_ptr<WebServiceStandIn> service;
    ScriptedAlerts alerts;
    SendErrorReportController controller{alerts, ErrorReport::clientHeading()};
};

TEST_F(SendErrorReportTest, BodyCarriesLogTailsQuotaAndProxyLine)
{
    // One "X" and then 20,480 a's, so a tail of exactly 20,480 characters drops only the X.
    writeText(files().pathForApplicationFile(ApplicationFile::InteractiveTraceFilePath), "X" + QByteArray(20480, 'a'));
    writePlist(PathTemplate::fillTemplate(QLLocalizedString("UserDetailsPath"), {"demo"}),
               {{"TOTALQUOTASIZE", quellonExtension::encryptedString("5120.000000")},
                {"USEDQUOTASIZE", quellonExtension::encryptedString("-3.500000")}});
    writePlist(files().pathForApplicationFile(ApplicationFile::ProxySetting), {{"ProxyEnable", "1"}});

    const ErrorReport::Facts facts = ErrorReport::gatherFacts("demo");
    EXPECT_EQ(facts.interactiveTraceTail, QString(20480, 'a')) << "the last 20,480 characters only";
    EXPECT_TRUE(facts.monitorTraceTail.isEmpty());
    const QString body = ErrorReport::reportBody({"demo", "me@example.org", "", "", "Subject", "It broke"}, facts,
                                                 ErrorReport::clientHeading());
    EXPECT_TRUE(body.contains("Does the user connect through a proxy server? Connected via Proxy server\n"));
    // "5120.000000" shows as 5120 MB, and a used size of −3.5 shows as 0 MB.
    EXPECT_TRUE(body.contains("User's Quota: 5120 MB\nUser's Used Space: 0 MB\n")) << "negative used space shown as 0";
    EXPECT_TRUE(body.contains("Tarnix  Username: demo \n"));
    // With an empty monitor tail, only the section header and blank lines remain.
    EXPECT_TRUE(body.contains("-------------- Monitor Trace Log ----------\n\n\n\n"));
    EXPECT_TRUE(body.endsWith(QString(96, '*') + "\n"));

    // A user with no user-details file gets no quota lines at all.
    EXPECT_FALSE(ErrorReport::reportBody({}, ErrorReport::gatherFacts("nobody"), ErrorReport::clientHeading())
                     .contains("User's Quota"))
        << "no user-details file: no quota lines";
}

TEST_F(SendErrorReportTest, ADamagedQuotaRecordGivesNoQuotaLines)
{
    const QString record = PathTemplate::fillTemplate(QLLocalizedString("UserDetailsPath"), {"demo"});
    // A truncated property list leaves the quota absent, and reading it doesn't rewrite the file.
    writeText(record, "<plist><dict><key>TOTALQUOTASIZE</key>");
    EXPECT_FALSE(ErrorReport::gatherFacts("demo").quota.has_value()) << "no made-up 0 MB of 0 MB";
    EXPECT_EQ(readText(record), "<plist><dict><key>TOTALQUOTASIZE</key>");
}

TEST(ErrorReportHeading, TheMonitorsReportIsItsOwnGolden)
{
    ErrorReport::Facts facts;
    facts.bundleVersion = "3.2.1";
    facts.releaseDate = "12 Dec 2026";
    facts.operatingSystem = "Debian GNU/Linux 13";
    facts.operatingSystemVersion = "13";
    facts.quota = ErrorReport::Quota{5120, 18};
    facts.interactiveTraceTail = "i=1&j";
    facts.monitorTraceTail = "m";
    const ErrorReport::Form form{"ann", "ann@example.org", "555 0100", "T-42", "subject", "Disk full?"};
    QFile golden(qEnvironmentVariable("TX_SOURCE_DIR") + "/tests/fixtures/errorreport/monitor-report.txt");
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The monitor heading's whole body must match the golden file.
    EXPECT_EQ(ErrorReport::reportBody(form, facts, ErrorReport::monitorHeading()), QString::fromUtf8(golden.readAll()));

    const QString client = ErrorReport::reportBody(form, facts, ErrorReport::clientHeading());
    EXPECT_TRUE(client.startsWith("<<< USER FEEDBACK FROM TARNIX Rizered version 3.2.1 >>>\n"));
    EXPECT_TRUE(client.contains("\nTarnix  Username: ann \n")) << "the client keeps its own heading";
}

TEST_F(SendErrorReportTest, WithoutALoginTheWindowStaysClosed)
{
    controller.showErrorReportWindow();
    // With no last-login file, an alert asks the user to log in and the window stays hidden.
    EXPECT_EQ(alerts.texts(), QStringList{"Please login to Tarnix Rizered to send the error report"});
    EXPECT_FALSE(controller.sendErrorReportWindow()->isVisible());
}

TEST_F(SendErrorReportTest, EveryFieldArrivesAsTypedAndOnlyA2xxAnswerCountsAsSent)
{
    writeLastLogin();
    startService();
    controller.showErrorReportWindow();
    EXPECT_EQ(controller.quellonUserNameField()->text(), "demo");

    // A blank e-mail is refused first; once it is valid, the empty message is refused next.
    controller.userEmailIdField()->setText("   ");
    EXPECT_FALSE(controller.sendErrorReport());
    EXPECT_EQ(alerts.shown.takeLast().message, "Provide a valid email address");
    controller.userEmailIdField()->setText("me+test@example.org");
    EXPECT_FALSE(controller.sendErrorReport());
    EXPECT_EQ(alerts.shown.takeLast().message, "Enter your feedback/query.");

    // Subject and message hold %, &, + and =, which must reach the service exactly as typed.
    controller.subjectField()->setText("50% off & more = +1");
    controller.messageTextArea()->setPlainText("a=b&c + 100%");
    ASSERT_TRUE(controller.sendErrorReport());
    EXPECT_EQ(alerts.shown.takeLast().message, "Report sent successfully");
    ASSERT_EQ(service->requests().size(), 1);
    const QJsonObject fields = service->requests()[0]["fields"].toObject();
    EXPECT_EQ(fields["SUBJECT"].toString(), "50% off & more = +1");
    EXPECT_EQ(fields["user_email"].toString(), "me+test@example.org");
    EXPECT_TRUE(fields["CONTENT"].toString().contains("\na=b&c + 100%\n"));
    EXPECT_EQ(fields["EMAIL"].toString(), "support@tarnix.example");

    service->writeConfig(QJsonObject{{"failures", QJsonObject{{"/cgi-bin/Notify_unicode", "error500"}}}});
    EXPECT_FALSE(controller.sendErrorReport());
    EXPECT_EQ(alerts.shown.takeLast().message, "Report couldn't be sent successfully.Try again");
}

}  // namespace
