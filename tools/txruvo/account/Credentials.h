#pragma once

#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Scenario.h"

#include <QString>

#include <optional>

// "--password-file=" and "--pvt-key=" name private files (mode 0600) that
// hold the account's password and private key, plain or engine-encoded;
// "--proxy-file=" names one that holds a proxy setting with its user and
// password (otherwise the setting comes as "--proxy="). They are checked
// against the account and proxy the scenario names, then against what the
// drive's account record holds (AccountRecord), as a real engine checks them
// against the account's own.
class Credentials
{
public:
    enum class Verdict
    {
        Accepted,
        PasswordMismatch,
        KeyMismatch,
        ProxyMismatch,
        Trouble  // the key file or the drive's account record could not be consulted: no verdict on the values
    };

    Credentials(const CommandLine &commandLine, const Scenario &scenario);

    Verdict check();
    // The engine's error line when the check fails ("@ERROR: password
    // mismatch (...)", "encryption verification failed (...)", "@ERROR:
    // proxy authentication failed (...)", or "txruvo error: ..." naming the
    // key file or account record that could not be consulted and why), else none.
    std::optional<QString> refusal();
    // Why the last check failed, in the engine's words.
    const QString &failure() const { return mFailure; }
    // After an accepting check: the engine's notice line when the drive
    // could keep no account record, so its runs go unchecked ("txruvo
    // notice: ..."); else none.
    const std::optional<QString> &notice() const { return mNotice; }

private:
    // Reads the value of a credential option into *given (decoded) and
    // compares it with the expected one.
    bool matches(const QString &option, const std::optional<QString> &expected, const QString &what,
                 std::optional<QString> *given);
    Verdict checkRecords(const std::optional<QString> &password, const std::optional<QString> &key);
    bool proxyMatches();

    const CommandLine &mCommandLine;
    const Scenario &mScenario;
    QString mFailure;
    std::optional<QString> mNotice;
    bool mUnreadable = false;  // the last credential file could not be read
};
