/*
 * Builds the login form: name and password fields, a hidden list of e-mail accounts sharing the
 * name field's grid cell, the remember-me and SSL boxes, an error label, a hidden preferences
 * button and the action row. The constructor turns their clicks and key presses into the view's
 * signals. setErrorText sets the message, works out the form's height from how the label wraps it
 * at the form's width, and asks the layout to measure again.
 */
#include "client/shell/views/login/LoginFormView.h"

#include "client/shell/views/login/LoginPageParts.h"
#include "client/shell/views/login/NSButtonHover.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
// Added to a multi-line message's wrapped height to give the form's height.
constexpr int kErrorMargin = 265;
// Wrapped heights up to this count as one line and leave the form at kHeight.
constexpr int kOneLineHeight = 14;
}  // namespace

LoginFormView::LoginFormView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout =
        LoginPageParts::pageLayout(this, tr("Login to %1").arg(QLLocalizedString(FileKeys::kApplicationName)),
                                   [this] { emit closeButtonClicked(); });
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    mUserNameTextField = new QLineEdit(this);
    mUserNameTextField->setPlaceholderText(tr("Username or e-mail address"));
    // Sits in the same grid cell as the name field and starts hidden; choosing an entry emits
    // emailAccountChosen with the entry's text, not its index.
    mEmailListBox = new QComboBox(this);
    mEmailListBox->setEditable(false);
    mEmailListBox->hide();
    mSecureTextField = new QLineEdit(this);
    mSecureTextField->setEchoMode(QLineEdit::Password);
    mSecureTextField->setPlaceholderText(tr("Password"));
    grid->addWidget(LoginPageParts::fieldLabel(tr("Username"), this), 0, 0);
    grid->addWidget(mUserNameTextField, 0, 1);
    grid->addWidget(mEmailListBox, 0, 1);
    grid->addWidget(LoginPageParts::fieldLabel(tr("Password"), this), 1, 0);
    grid->addWidget(mSecureTextField, 1, 1);
    layout->addLayout(grid);

    auto *boxes = new QHBoxLayout;
    mRememberMeCheckBox = new QCheckBox(tr("Remember me"), this);
    // Checked before the toggled connection is made below, so this starting state does not fire
    // rememberMe.
    mRememberMeCheckBox->setChecked(true);
    SSLCheckBox = new QCheckBox(tr("Use SSL"), this);
    boxes->addWidget(mRememberMeCheckBox);
    boxes->addWidget(SSLCheckBox);
    boxes->addStretch();
    layout->addLayout(boxes);

    mErrorLabel = LoginPageParts::errorLabel(this);
    connect(mErrorLabel, &QLabel::linkActivated, this, &LoginFormView::linkActivated);
    layout->addWidget(mErrorLabel);
    mPreferencesButton = new NSButtonHover(tr("Preferences"), this);
    mPreferencesButton->hide();
    layout->addWidget(mPreferencesButton);

    auto *actions = new QHBoxLayout;
    auto *forgot = new NSButtonHover(tr("Forgot password?"), this);
    auto *signUp = new NSButtonHover(tr("Sign up"), this);
    mLoginAnimation = LoginPageParts::spinner(this);
    mLoginButton = new QPushButton(tr("Login"), this);
    mLoginButton->setDefault(true);
    actions->addWidget(forgot);
    actions->addWidget(signUp);
    actions->addStretch();
    actions->addWidget(mLoginAnimation);
    actions->addWidget(mLoginButton);
    layout->addStretch();
    layout->addLayout(actions);

    // Both the Login button and Return in the password field lead to performLogin.
    connect(mLoginButton, &QPushButton::clicked, this, &LoginFormView::performLogin);
    connect(mSecureTextField, &QLineEdit::returnPressed, this, &LoginFormView::performLogin);
    connect(mRememberMeCheckBox, &QCheckBox::toggled, this, &LoginFormView::rememberMe);
    connect(mPreferencesButton, &QPushButton::clicked, this, &LoginFormView::openPreferences);
    connect(forgot, &QPushButton::clicked, this, &LoginFormView::forgotPassword);
    connect(signUp, &QPushButton::clicked, this, &LoginFormView::signUp);
    connect(mEmailListBox, &QComboBox::activated, this,
            [this](int index) { emit emailAccountChosen(mEmailListBox->itemText(index)); });
}

void LoginFormView::setErrorText(const QString &html)
{
    mErrorLabel->setText(html);
    mErrorLabel->setVisible(!html.isEmpty());
    // Each call starts again from kHeight, so clearing the message or setting a one-line message
    // shrinks the form back.
    mHeight = kHeight;
    if (!html.isEmpty()) {
        // The text as the label wraps it in the form's width decides: a long message grows the form.
        const QMargins margins = layout()->contentsMargins();
        const int textHeight = mErrorLabel->heightForWidth(kWidth - margins.left() - margins.right());
        // Example: a message wrapped to 42 pixels gives mHeight 42 + 265 = 307; any result of 14
        // or less keeps kHeight.
        if (textHeight > kOneLineHeight)
            mHeight = textHeight + kErrorMargin;
    }
    // Tells the enclosing layout that the size hint may have changed, so it asks for it again.
    updateGeometry();
}
