/*
 * Runs the error-report window: builds the form once, refills and shows it for the last logged-in
 * user, and sends the report when Send is clicked. The constructor builds all widgets, so the
 * other methods and the accessors in the header can rely on them. Sending validates the e-mail
 * address and the message, then builds the body through ErrorReport with facts gathered at that
 * moment. It posts the request synchronously through SynchronousWrapper, with a StatusRecorder
 * capturing the HTTP status. Every outcome is reported through AlertPresenter, and the window is
 * hidden only after a 2xx answer.
 */
#include "desktop/errorreport/views/SendErrorReportController.h"

#include "common/logging/QLLogger.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "common/webservice/SynchronousWrapper.h"
#include "common/webservice/SynchronousWrapperDelegate.h"
#include "desktop/alerts/AlertPresenter.h"
#include "desktop/errorreport/ErrorReport.h"
#include "desktop/kit/views/ClientArtwork.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Used in the message shown when nobody has logged in yet.
QString applicationName() { return QLLocalizedString(FileKeys::kApplicationName); }

// Keeps the answer's status: the service must answer with a 2xx status for the report to count as sent.
class StatusRecorder : public SynchronousWrapperDelegate
{
public:
    // Stays 0 when no response arrives, and isSuccessStatus rejects 0, so a failed connection
    // never counts as sent.
    void didReceiveResponse(int httpStatus) override { status = httpStatus; }
    int status = 0;
};

// Only 200 to 299 pass; for example, 204 passes, while 301 and 500 fail.
bool isSuccessStatus(int status) { return status >= 200 && status < 300; }

}  // namespace

// The window is built here so that the accessors return live widgets right after construction.
SendErrorReportController::SendErrorReportController(AlertPresenter &alerts, ErrorReport::Heading heading)
    : mAlerts(alerts)
    , mHeading(std::move(heading))
{
    buildWindow();
}

SendErrorReportController::~SendErrorReportController() = default;

void SendErrorReportController::buildWindow()
{
    // A top-level window with no parent, owned through mWindow. The other widgets have it as their
    // parent, so the default destructor deletes them along with it.
    mWindow = std::make_unique<QWidget>(nullptr, Qt::Window);
    mWindow->setWindowTitle(QObject::tr("Send error report"));
    QPalette palette = mWindow->palette();
    // This name is not in ClientArtwork's drawn table, so the background is loaded from the
    // resources folder; a missing file leaves a null brush image.
    palette.setBrush(QPalette::Window, QBrush(ClientArtwork::image(QStringLiteral("windBG.png"))));
    mWindow->setPalette(palette);
    mWindow->setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(mWindow.get());
    auto *form = new QFormLayout;
    sendErrorUserName = new QLabel(mWindow.get());
    mUserName = new QLineEdit(mWindow.get());
    // Read-only because the name always comes from the last login and is written in
    // showErrorReportWindow.
    mUserName->setReadOnly(true);
    mEmail = new QLineEdit(mWindow.get());
    mPhone = new QLineEdit(mWindow.get());
    mTicket = new QLineEdit(mWindow.get());
    mSubject = new QLineEdit(mWindow.get());
    form->addRow(sendErrorUserName, mUserName);
    form->addRow(QObject::tr("E-mail address"), mEmail);
    form->addRow(QObject::tr("Phone number"), mPhone);
    form->addRow(QObject::tr("Ticket number (if any)"), mTicket);
    form->addRow(QObject::tr("Subject"), mSubject);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QObject::tr("Describe the problem:"), mWindow.get()));
    mMessage = new QTextEdit(mWindow.get());
    // Rich text is refused so that toPlainText returns exactly what was typed or pasted.
    mMessage->setAcceptRichText(false);
    layout->addWidget(mMessage);
    auto *actions = new QHBoxLayout;
    sendErrorProgressIndicator = new QProgressBar(mWindow.get());
    // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
    sendErrorProgressIndicator->setRange(0, 0);
    sendErrorProgressIndicator->setTextVisible(false);
    sendErrorProgressIndicator->setFixedWidth(80);
    mSendButton = new QPushButton(QObject::tr("Send"), mWindow.get());
    actions->addStretch();
    actions->addWidget(sendErrorProgressIndicator);
    actions->addWidget(mSendButton);
    layout->addLayout(actions);
    // The button's signal ignores the bool that sendErrorReport returns; the method reports its
    // outcome through alerts.
    QObject::connect(mSendButton, &QPushButton::clicked, this, &SendErrorReportController::sendErrorReport);
    mWindow->resize(520, 520);
}

void SendErrorReportController::showErrorReportWindow()
{
    QLLogger::logMonitorTrace(QStringLiteral("Start of showErrorReport: In SchedulerController"));
    const std::optional<QString> userName = ErrorReport::lastUserName();
    // Without stored login details the user only gets a message, and the window stays as it was.
    if (!userName) {
        mAlerts.inform(QStringLiteral("Please login to %1 to send the error report").arg(applicationName()));
        return;
    }
    QLLogger::logMonitorTrace(ErrorReport::isNewArchitecture() ? QStringLiteral("New Architecture")
                                                               : QStringLiteral("Old Architecture"));
    // The label text depends on the brand.
    sendErrorUserName->setText(ErrorReport::userNameLabel());
    mUserName->setText(*userName);
    // The fields are cleared on every opening so that a previous report's contact details and text
    // do not carry over; the subject is reset to the default.
    mEmail->clear();
    mPhone->clear();
    mTicket->clear();
    mMessage->clear();
    mSubject->setText(ErrorReport::defaultSubject());
    // Hidden until a send is in progress.
    sendErrorProgressIndicator->hide();
    mWindow->show();
    // raise and activateWindow bring an already open window to the front instead of leaving it
    // behind others.
    mWindow->raise();
    mWindow->activateWindow();
    QLLogger::logMonitorTrace(QStringLiteral("Exit of showErrorReport: In SchedulerController"));
}

bool SendErrorReportController::sendErrorReport()
{
    QLLogger::logMonitorTrace(QStringLiteral("Start of sendErrorReport: In SchedulerController"));
    // The guard writes the exit trace on every return path below, including the early validation
    // failures.
    const auto exitTrace = qScopeGuard(
        [] { QLLogger::logMonitorTrace(QStringLiteral("Exit of sendErrorReport: In SchedulerController")); });
    // An empty address and a malformed one get different messages; either way nothing is sent and
    // the typed text stays.
    if (!QLUtility::isEmailID(mEmail->text())) {
        mAlerts.inform(QLLocalizedString(mEmail->text().isEmpty() ? QStringLiteral("Enter an email address ")
                                                                  : QStringLiteral("Provide a valid email address")));
        return false;
    }
    // A message of only spaces or newlines counts as empty.
    if (mMessage->toPlainText().trimmed().isEmpty()) {
        mAlerts.inform(QLLocalizedString(QStringLiteral("Enter your feedback/query.")));
        return false;
    }
    // The busy indicator is shown and Send is disabled for the duration of the blocking request
    // below.
    sendErrorProgressIndicator->show();
    mSendButton->setEnabled(false);
    // The values are given in the order of the Form struct's fields: user name, e-mail, phone,
    // ticket, subject, message.
    const ErrorReport::Form form{mUserName->text(), mEmail->text(),   mPhone->text(),
                                 mTicket->text(),   mSubject->text(), mMessage->toPlainText()};
    // The facts are gathered at click time, so the trace tails include whatever was logged up to
    // this send.
    const QString body = ErrorReport::reportBody(form, ErrorReport::gatherFacts(form.userName), mHeading);

    // The recorder is declared before the wrapper, so it is destroyed after it and outlives every
    // callback the wrapper makes.
    StatusRecorder recorder;
    SynchronousWrapper wrapper(&recorder);
    // Credentials are set only when the proxy file provides them; otherwise the request goes
    // without proxy authentication.
    if (const auto proxy = ProxySettingFile::requestCredentials(ProxySettingFile::path()))
        wrapper.SetUserName(proxy->userName, proxy->password);
    std::optional<RequestError> error;
    // Blocks until the service answers, fails or times out; any failure is left in error.
    wrapper.ConnectRequest(ErrorReport::request(form, body), &error);

    // The controls are restored on every outcome before the alert is shown.
    sendErrorProgressIndicator->hide();
    mSendButton->setEnabled(true);
    // Both conditions are needed: a transport failure sets error, and an answer that arrived but
    // is not 2xx leaves the status out of range.
    const bool sent = !error && isSuccessStatus(recorder.status);
    // On failure the window stays open with its text, so the user can press Send again.
    if (!sent) {
        mAlerts.inform(QLLocalizedString(QStringLiteral("Report couldn't be sent successfully.Try again")));
        return false;
    }
    mAlerts.inform(QLLocalizedString(QStringLiteral("Report sent successfully")));
    // Hidden only after success, and the fields are cleared on the next showErrorReportWindow.
    mWindow->hide();
    return true;
}
