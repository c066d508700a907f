/*
 * Builds the private-key page: a title with a close button, an intro text, a masked key field, an
 * error label and a Continue button. Continue and Return in the key field both lead to
 * privatekeyAcceptanceValidation. The size hint keeps the login form's width and grows in height
 * to what the layout needs at that width.
 */
#include "client/shell/views/login/PrivateKeyView.h"

#include "client/shell/views/login/LoginFormView.h"
#include "client/shell/views/login/LoginPageParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

PrivateKeyView::PrivateKeyView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout =
        LoginPageParts::pageLayout(this, tr("Enter your private key"), [this] { emit closeButtonClicked(); });
    layout->addWidget(LoginPageParts::introText(
        tr("Your Tarnix account is encrypted with a private key. Enter it to reach your backups."),
        tr("Your Quellon account is encrypted with a private key. Enter it to reach your backups."), this));
    mPrivateKeyAcceptanceText = new QLineEdit(this);
    // Masked like a password so the key is not shown on screen.
    mPrivateKeyAcceptanceText->setEchoMode(QLineEdit::Password);
    mPrivateKeyAcceptanceText->setPlaceholderText(tr("Private key"));
    layout->addWidget(mPrivateKeyAcceptanceText);
    mEncryptionAcceptanceErrorText = LoginPageParts::errorLabel(this);
    layout->addWidget(mEncryptionAcceptanceErrorText);
    layout->addStretch();
    auto *actions = new QHBoxLayout;
    auto *accept = new QPushButton(tr("Continue"), this);
    accept->setDefault(true);
    actions->addStretch();
    actions->addWidget(accept);
    layout->addLayout(actions);
    connect(accept, &QPushButton::clicked, this, &PrivateKeyView::privatekeyAcceptanceValidation);
    connect(mPrivateKeyAcceptanceText, &QLineEdit::returnPressed, this,
            &PrivateKeyView::privatekeyAcceptanceValidation);
}

QSize PrivateKeyView::sizeHint() const
{
    // A long reason (a refusal, in the engine's or the service's words) is shown whole: the page grows to it.
    const int needed = layout()->hasHeightForWidth() ? layout()->heightForWidth(LoginFormView::kWidth) : 0;
    // Never below 200: a layout needing 150 gives kWidth x 200, one needing 320 gives kWidth x
    // 320, and a layout without height-for-width counts as 0 and gives 200.
    return {LoginFormView::kWidth, std::max(200, needed)};
}
