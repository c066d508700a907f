/*
 * Checks a user's name, password and key through a script request and reports one outcome to a
 * stored callback. check stores the callback, then starts the request. A reply message of SUCCESS
 * gives Confirmed and FAILURE gives Refused with the server's reason, both matched
 * case-insensitively; any other message, a connection error or a parsing error gives Unchecked.
 */
#include "common/webservice/PrivateKeyCheck.h"

#include <QVariantMap>

PrivateKeyCheck::PrivateKeyCheck(ScriptControllerTimings timings)
    : mRequest(timings)
{
    // The request reports back through this object's delegate methods.
    mRequest.setDelegate(this);
}

void PrivateKeyCheck::check(const QString &user, const QString &password, const QString &key, Answer answer)
{
    mAnswer = std::move(answer);
    mRequest.GetTarnixsyncAccountUsernameAndPassword(user, password, key);
}

void PrivateKeyCheck::didScriptControllerFinishedSuccessfully(const QVariant &result, ScriptController *)
{
    const QVariantMap reply = result.toMap();
    const QString message = reply.value(QStringLiteral("message")).toString();
    if (message.compare(QLatin1String("FAILURE"), Qt::CaseInsensitive) == 0) {
        const QString reason = reply.value(ScriptController::kReplyDescriptionKey).toString();
        answer(Outcome::Refused, kRefusedText.arg(reason.isEmpty() ? message : reason));
    } else if (message.compare(QLatin1String("SUCCESS"), Qt::CaseInsensitive) == 0) {
        answer(Outcome::Confirmed, QString());
    } else {
        answer(Outcome::Unchecked, kUncheckedText.arg(ScriptController::kUnexpectedResultText));
    }
}

void PrivateKeyCheck::connectionError(const QString &error, ScriptController *)
{
    answer(Outcome::Unchecked, kUncheckedText.arg(error));
}

void PrivateKeyCheck::parsingFailedWithError(const QString &error, ScriptController *)
{
    answer(Outcome::Unchecked, kUncheckedText.arg(error));
}

void PrivateKeyCheck::answer(Outcome outcome, const QString &text)
{
    // std::exchange empties mAnswer before the call, so a check answers at most once even if
    // further callbacks arrive.
    if (const Answer done = std::exchange(mAnswer, {}))
        done(outcome, text);
}
