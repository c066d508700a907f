#pragma once

#include "common/webservice/ScriptController.h"
#include "common/webservice/ScriptControllerDelegate.h"

#include <QString>

#include <functional>

// Asks the account web service whether a typed private key is the account's own,
// before anything runs with it: the account's sync-details request, which carries
// the key and which the service refuses for any key but the account's. Only the
// service's refusal is a verdict on the key; a request that fails says so and
// leaves the key unjudged.
class PrivateKeyCheck : private ScriptControllerDelegate
{
public:
    enum class Outcome
    {
        Confirmed,
        Refused,    // the service refused the key; the text is what the user is told
        Unchecked,  // the service could not be asked; the text says why
    };
    using Answer = std::function<void(Outcome outcome, const QString &text)>;

    static inline const QString kRefusedText = QStringLiteral(
        "The account service did not accept this private encryption key (%1). Enter the account's own private key.");
    static inline const QString kUncheckedText =
        QStringLiteral("The private encryption key could not be checked with the account service (%1). Try again.");

    explicit PrivateKeyCheck(ScriptControllerTimings timings = {});

    // Starts the check; a check under way is replaced and never answers.
    void check(const QString &user, const QString &password, const QString &key, Answer answer);
    // The check under way, if any, never answers.
    void cancel() { mAnswer = {}; }

private:
    void didScriptControllerFinishedSuccessfully(const QVariant &result, ScriptController *) override;
    void connectionError(const QString &error, ScriptController *) override;
    void parsingFailedWithError(const QString &error, ScriptController *) override;
    void answer(Outcome outcome, const QString &text);

    ScriptController mRequest;
    Answer mAnswer;
};
