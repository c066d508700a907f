/*
 * Builds the two non-modal sheets of the archive cleanup over the main window and acts as the
 * controller's view of them. The message window explains the cleanup, has a "[+]"/"[-]" expander
 * and the automatic-cleanup settings, and offers Continue; the list window shows the editable list
 * of items to delete and a Delete button. Both buttons call the controller directly, and the
 * controller drives the windows back through the view methods below. Closes made by the user are
 * reported to the controller through an event filter, while closes the controller asks for are
 * kept quiet by a flag. Changes to the settings reach the storage callback given to
 * setPreferences.
 */
#include "client/backup/views/ArchiveCleanupWindows.h"

#include "client/backup/cleanup/ArchiveCleanupController.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Always visible at the top of the message window; kMore below is the text the expander shows and
// hides.
const QString kExplanation = QStringLiteral(
    "\u2018Cleanup Now\u2019 removes from your backup drive the files whose originals no longer exist on this "
    "computer. You can review the list before anything is deleted.");
const QString kMore = QStringLiteral(
    "Only files of your backup set are considered. A file that still exists on this computer is never listed, and "
    "\u2018Cleanup Now\u2019 stops when more than 25% of the files of your backup set would be removed. The settings "
    "below are those of the automatic cleanup.");

// The dialog is a child of the main window, so Qt deletes it with the main window. It is a sheet
// and not modal, so the main window stays usable while it is open.
QDialog *childWindow(QWidget *mainWindow, const QString &title)
{
    auto *window = new QDialog(mainWindow, Qt::Sheet);
    window->setWindowTitle(title);
    window->setModal(false);
    return window;
}

}  // namespace

// Being parented to mainWindow, this object lives as long as the main window unless it is deleted
// first. Every widget is created in the initialiser list with its dialog as parent; the body only
// arranges the widgets into layouts and wires them.
ArchiveCleanupWindows::ArchiveCleanupWindows(ArchiveCleanupController &controller, QWidget *mainWindow)
    : QObject(mainWindow)
    , mController(controller)
    , otlSyncMsgWindow(childWindow(mainWindow, QStringLiteral("Cleanup Now")))
    , mKnowMoreButton(new QPushButton(QStringLiteral("[+]"), otlSyncMsgWindow))
    , mKnowMoreText(new QLabel(kMore, otlSyncMsgWindow))
    , otlPrepareSyncList(new QLabel(QStringLiteral("Preparing the list of items to delete..."), otlSyncMsgWindow))
    , otlSyncDeleteListWindow(childWindow(mainWindow, QStringLiteral("Cleanup Now")))
    , otlSyncListforDelete(new QPlainTextEdit(otlSyncDeleteListWindow))
    , otlSyncDeleting(new QLabel(QStringLiteral("Deleting..."), otlSyncDeleteListWindow))
    , automaticSyncButton(new QCheckBox(QStringLiteral("Clean up automatically"), otlSyncMsgWindow))
    , numberOfDayStepper(new QSpinBox(otlSyncMsgWindow))
    , percentageOfFilesStepper(new QSpinBox(otlSyncMsgWindow))
{
    auto *explanation = new QLabel(kExplanation, otlSyncMsgWindow);
    explanation->setWordWrap(true);
    mKnowMoreText->setWordWrap(true);
    mKnowMoreButton->setFlat(true);
    mKnowMoreButton->setStyleSheet(QStringLiteral("color: rgb(0, 113, 188); font-size: 12px;"));
    auto *continueButton = new QPushButton(QStringLiteral("Continue"), otlSyncMsgWindow);
    continueButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(otlPrepareSyncList);
    buttons->addStretch();
    buttons->addWidget(continueButton);
    auto *message = new QVBoxLayout(otlSyncMsgWindow);
    message->addWidget(explanation);
    message->addWidget(mKnowMoreButton, 0, Qt::AlignLeft);
    message->addWidget(mKnowMoreText);
    // These ranges bound what the user can enter. setValue in setPreferences clamps a stored value
    // outside them, for example 0 days becomes 1.
    numberOfDayStepper->setRange(1, 365);
    numberOfDayStepper->setSuffix(QStringLiteral(" days"));
    percentageOfFilesStepper->setRange(1, 100);
    percentageOfFilesStepper->setSuffix(QStringLiteral(" %"));
    auto *automaticBox = new QGroupBox(QStringLiteral("Automatic cleanup"), otlSyncMsgWindow);
    auto *automatic = new QFormLayout(automaticBox);
    automatic->addRow(automaticSyncButton);
    automatic->addRow(QStringLiteral("Files deleted locally more than"), numberOfDayStepper);
    automatic->addRow(QStringLiteral("At most this share of the backup set"), percentageOfFilesStepper);
    message->addWidget(automaticBox);
    message->addLayout(buttons);
    // With SetFixedSize the window always takes its layout's size hint, so showing or hiding the
    // longer text grows or shrinks it. The fixed width of 460 keeps the wrapped labels from
    // widening it.
    message->setSizeConstraint(QLayout::SetFixedSize);
    otlSyncMsgWindow->setFixedWidth(460);

    auto *deleteButton = new QPushButton(QStringLiteral("Delete"), otlSyncDeleteListWindow);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(otlSyncDeleting);
    listButtons->addStretch();
    listButtons->addWidget(deleteButton);
    auto *list = new QVBoxLayout(otlSyncDeleteListWindow);
    list->addWidget(
        new QLabel(QStringLiteral("These items will be deleted from your backup drive:"), otlSyncDeleteListWindow));
    list->addWidget(otlSyncListforDelete, 1);
    list->addLayout(listButtons);
    // Long lines scroll sideways instead of wrapping, so each line of the list appears as exactly
    // one line on screen.
    otlSyncListforDelete->setLineWrapMode(QPlainTextEdit::NoWrap);
    otlSyncDeleteListWindow->resize(560, 360);

    // The two progress labels stay hidden until the controller calls setPreparingListShown or
    // setDeletingShown, and the longer text stays hidden until the expander opens it.
    otlPrepareSyncList->hide();
    otlSyncDeleting->hide();
    mKnowMoreText->hide();
    // The filters only watch for Close events on the two dialogs; eventFilter lets every event
    // through.
    otlSyncMsgWindow->installEventFilter(this);
    otlSyncDeleteListWindow->installEventFilter(this);
    // Each change to any of the three controls goes through preferencesChanged. The changes that
    // setPreferences makes also arrive here, but they store nothing because the callback is
    // cleared at that time.
    connect(automaticSyncButton, &QCheckBox::toggled, this, &ArchiveCleanupWindows::preferencesChanged);
    connect(numberOfDayStepper, &QSpinBox::valueChanged, this, &ArchiveCleanupWindows::preferencesChanged);
    connect(percentageOfFilesStepper, &QSpinBox::valueChanged, this, &ArchiveCleanupWindows::preferencesChanged);
    connect(mKnowMoreButton, &QPushButton::clicked, this, &ArchiveCleanupWindows::knowMore);
    // Continue and Delete go straight to the controller; this object only displays state.
    connect(continueButton, &QPushButton::clicked, &controller, &ArchiveCleanupController::continueSync);
    connect(deleteButton, &QPushButton::clicked, &controller, &ArchiveCleanupController::sync);
    // The controller now calls back into these windows. The destructor undoes this, so the
    // controller does not keep a pointer to deleted widgets.
    controller.setView(this);
}

ArchiveCleanupWindows::~ArchiveCleanupWindows() { mController.setView(nullptr); }

void ArchiveCleanupWindows::setPreferences(const ArchiveCleanupPreferences &preferences, bool isRuvoUser,
                                           std::function<void(const ArchiveCleanupPreferences &)> save)
{
    mSavePreferences = nullptr;  // setting the controls is no change of the user's
    mIsRuvoUser = isRuvoUser;
    automaticSyncButton->setChecked(preferences.automaticSync);
    numberOfDayStepper->setValue(preferences.mNumberOfDays);
    percentageOfFilesStepper->setValue(preferences.mPercentageOfFiles);
    enableSteppers();  // showing what is stored writes nothing
    // The callback is installed last, so only changes the user makes after this point are passed
    // to save.
    mSavePreferences = std::move(save);
}

void ArchiveCleanupWindows::enableSteppers()
{
    // The steppers can be used only when both conditions hold. For example, an account that is not
    // a Ruvo user and has the box checked still sees them disabled, and a Ruvo user who unchecks
    // the box disables them.
    const bool steppersOn = mIsRuvoUser && automaticSyncButton->isChecked();
    numberOfDayStepper->setEnabled(steppersOn);
    percentageOfFilesStepper->setEnabled(steppersOn);
}

void ArchiveCleanupWindows::preferencesChanged()
{
    enableSteppers();
    // The new preferences are built from the three controls in the order: check box, days,
    // percentage. Nothing is stored while mSavePreferences is empty.
    if (mSavePreferences)
        mSavePreferences(
            {automaticSyncButton->isChecked(), numberOfDayStepper->value(), percentageOfFilesStepper->value()});
}

// Only user-initiated closes reach the controller: closeMessageWindow and closeListWindow set
// mClosingByController around their own close. The base result is returned, so the close itself
// still takes place.
bool ArchiveCleanupWindows::eventFilter(QObject *watched, QEvent *event)
{
    // The user closed a window: a scan stops, the list is dropped.
    if (event->type() == QEvent::Close && !mClosingByController) {
        if (watched == otlSyncMsgWindow)
            mController.messageWindowClosed();
        else if (watched == otlSyncDeleteListWindow)
            mController.listWindowClosed();
    }
    return QObject::eventFilter(watched, event);
}

void ArchiveCleanupWindows::knowMore()
{
    // The expander's state is kept only in the button's text: "[+]" means collapsed, so a click
    // expands.
    const bool expand = mKnowMoreButton->text() == QLatin1String("[+]");
    mKnowMoreButton->setText(expand ? QStringLiteral("[-]") : QStringLiteral("[+]"));
    mKnowMoreText->setVisible(expand);
}

void ArchiveCleanupWindows::showMessageWindow()
{
    // A window that is already showing keeps its expander state and is only brought to the front.
    if (!otlSyncMsgWindow->isVisible()) {
        mKnowMoreButton->setText(QStringLiteral("[-]"));
        knowMore();  // always opens collapsed
    }
    otlSyncMsgWindow->show();
    otlSyncMsgWindow->raise();
    otlSyncMsgWindow->activateWindow();
}

void ArchiveCleanupWindows::closeMessageWindow()
{
    // close() sends the Close event synchronously through eventFilter while the flag is set, so
    // the controller is not told about a close it asked for itself. Clearing the flag afterwards
    // lets later user closes through.
    mClosingByController = true;
    otlSyncMsgWindow->close();
    mClosingByController = false;
}

void ArchiveCleanupWindows::setPreparingListShown(bool shown) { otlPrepareSyncList->setVisible(shown); }

void ArchiveCleanupWindows::showListWindow(const QString &paths)
{
    // If the same list is shown again, the text is not reset, so the scroll position, the cursor
    // and any edits stay as they are.
    if (otlSyncListforDelete->toPlainText() != paths)
        otlSyncListforDelete->setPlainText(paths);
    otlSyncDeleteListWindow->show();
    otlSyncDeleteListWindow->raise();
    otlSyncDeleteListWindow->activateWindow();
}

// Returns the list as it currently reads in the window, including anything the user has edited
// there.
QString ArchiveCleanupWindows::listText() const { return otlSyncListforDelete->toPlainText(); }

// Works like closeMessageWindow: the flag keeps this close from being reported back as the user's.
void ArchiveCleanupWindows::closeListWindow()
{
    mClosingByController = true;
    otlSyncDeleteListWindow->close();
    mClosingByController = false;
}

void ArchiveCleanupWindows::setDeletingShown(bool shown) { otlSyncDeleting->setVisible(shown); }
