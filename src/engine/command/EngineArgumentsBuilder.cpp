/*
 * Collects an engine argument vector in mResult. Through require, it records the first argument
 * whose value is empty instead of stopping, so a chain of calls always completes and the caller
 * checks isComplete at the end. Passwords, private keys and proxy credentials are not put on the
 * command line. They are handed to a shared EngineSecretFiles, and the option carries the value
 * its add returns.
 */
#include "engine/command/EngineArgumentsBuilder.h"

EngineArgumentsBuilder &EngineArgumentsBuilder::add(const QString &argument)
{
    mResult.arguments << require(argument, QStringLiteral("an argument"));
    return *this;
}

EngineArgumentsBuilder &EngineArgumentsBuilder::add(const QString &option, const QString &value)
{
    mResult.arguments << option + require(value, option);
    return *this;
}

EngineArgumentsBuilder &EngineArgumentsBuilder::passwordFile(const QString &secret)
{
    return secretFile(QStringLiteral("--password-file="), secret);
}

EngineArgumentsBuilder &EngineArgumentsBuilder::privateKey(const QString &secret)
{
    return secretFile(QStringLiteral("--pvt-key="), secret);
}

EngineArgumentsBuilder &EngineArgumentsBuilder::secretFile(const QString &option, const QString &secret)
{
    if (secret.isEmpty()) {
        // The flag is set only when this empty secret is the first missing value. An earlier
        // missing plain argument leaves it false, so missingSecret always describes missingValue.
        mResult.missingSecret = mResult.missingSecret || mResult.missingValue.isEmpty();
        require(secret, option);
        // The bare option is still appended so the vector keeps its shape.
        mResult.arguments << option;
        return *this;
    }
    // Created on the first secret, so a vector without secrets has a null secrets pointer.
    if (!mResult.secrets)
        mResult.secrets = std::make_shared<EngineSecretFiles>();
    return add(option, mResult.secrets->add(secret));
}

EngineArgumentsBuilder &EngineArgumentsBuilder::port(const QString &portArgument)
{
    return prefixed(QStringLiteral("--port="), portArgument);
}

EngineArgumentsBuilder &EngineArgumentsBuilder::proxy(const QString &proxyArgument)
{
    const QString prefix = QStringLiteral("--proxy=");
    const QString setting = proxyArgument.mid(prefix.size());
    // "user:password@host:port": everything before the last "@" (user and
    // password come percent-encoded); ":" when the proxy needs no user.
    const qsizetype at = setting.lastIndexOf(u'@');
    // Example: "--proxy=bob:pw@host:8080" gives "bob:pw" before the last "@", which goes to a
    // file. "--proxy=:@host:8080" has ":" before it and stays on the command line unchanged.
    if (proxyArgument.startsWith(prefix) && at >= 0 && setting.left(at) != u":")
        return secretFile(QStringLiteral("--proxy-file="), setting);
    return prefixed(prefix, proxyArgument);
}

EngineArgumentsBuilder &EngineArgumentsBuilder::prefixed(const QString &prefix, const QString &argument)
{
    // A wrong prefix records the prefix as the missing value, yet the argument is still appended.
    if (!argument.startsWith(prefix))
        require(QString(), prefix);
    mResult.arguments << argument;
    return *this;
}

EngineArgumentsBuilder &EngineArgumentsBuilder::timeLimit(TimeLimit limit)
{
    switch (limit) {
    case TimeLimit::Engine:
        return add(QStringLiteral("--timeout=900"));
    case TimeLimit::Uploader:
        return add(QStringLiteral("--timeout=120"));
    case TimeLimit::Quota:
        return add(QStringLiteral("--timeout=30"));
    }
    // Reached only for a value outside the listed enumerators; nothing is added.
    return *this;
}

EngineArgumentsBuilder &EngineArgumentsBuilder::remote(const QString &user, const QString &server,
                                                       const QString &homePath)
{
    // Example: user "u", server "s" and homePath "/x" give "u@s::home/x". An empty homePath is
    // accepted without being recorded as missing.
    mResult.arguments << require(user, QStringLiteral("the remote user")) + u'@' +
                             require(server, QStringLiteral("the storage server")) + QStringLiteral("::home") +
                             homePath;
    return *this;
}

QString EngineArgumentsBuilder::require(const QString &value, const QString &what)
{
    // Only the first empty value is kept; later ones never overwrite it.
    if (value.isEmpty() && mResult.missingValue.isEmpty())
        mResult.missingValue = what;
    return value;
}
