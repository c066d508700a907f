#include "KeyLiterals.h"
#include "SharedFileKeys.h"
#include "SourceTexts.h"

#include <gtest/gtest.h>

namespace {

// A stand-in speaks the outside program's side of a protocol in its own words, so
// that a change on the product's side fails a test instead of moving both sides at
// once: the web services' request and reply fields, the engine's output fields,
// the engine stand-in's scenario file (which the screenshot tool writes), and the
// schedule records, which the daemon reads with a reader of its own. The same word
// in an unrelated place ("port", an option of the web service's command line) is
// no key of ours either.
const QSet<QString> kStandInProtocolKeys{// web services
                                         "accstat", "acctype", "jspsrvr", "message", "password", "password_sync",
                                         "port", "pvtkey", "ruvosrvrip", "ruvowebsrvrip", "username", "username_sync",
                                         // engine output and scenario
                                         "deleted", "filecount", "fname", "lineDelayMs", "mod_time", "op",
                                         "tot_items_deleted", "totalquota", "trf_rate", "trf_type", "usedquota",
                                         // schedule records
                                         "status"};

TEST(KeyLiterals, CheckerFindsAKeySpelledInTwoLayers)
{
    const QMap<QString, QString> sources{
        // A literal key in one layer, a constant of the same text in another.
        {"index/Rows.cpp", R"(const QString name = row.value(QStringLiteral("FileName")).toString();)"},
        {"engine/Search.h", R"(inline const QString kFileNameKey = QStringLiteral("FileName");)"},
        // A braced pair in one layer, a subscript in another.
        {"client/Report.cpp", R"(return QVariantMap{{"Server IP", ip}, {"Port", port}};)"},
        {"session/Read.cpp", R"(const QVariant ip = details["Server IP"];)"},
        // Twice in one layer is that layer's own business.
        {"engine/Quota.cpp", R"(output.insert(QLatin1String("usedquota"), used);)"},
        {"engine/controllers/Quota.cpp", R"(if (output.contains("usedquota")))"},
        // Not keys: a text that is no word, a text in no key position, a file outside the layers.
        {"common/Paths.cpp", R"(if (folder.contains("/")) return tr("FileName") + "Port";)"},
        {"platform/Roots.cpp", R"(roots.insert(QStringLiteral("/media"), path);)"},
        {"Unlayered.cpp", R"(x.value("Port");)"},
    };
    const QMap<QString, QStringList> expected{
        {"FileName", {"engine/Search.h", "index/Rows.cpp"}},
        {"Server IP", {"client/Report.cpp", "session/Read.cpp"}},
    };
    EXPECT_EQ(KeyLiterals::spelledInSeveralLayers(sources), expected);
}

TEST(KeyLiterals, CheckerFindsTextTableKeysAndNotificationNamesInEveryLayerAndTool)
{
    const QMap<QString, QString> sources{
        // A file key looked up in one layer and in a tool.
        {"common/Files.cpp", R"(const QString path = QLLocalizedString(QStringLiteral("UserDetailsPath"));)"},
        {"tools/daemon/Quota.cpp", R"(read(QLLocalizedString("UserDetailsPath"));)"},
        // A per-user file key in two programs.
        {"monitor/Status.cpp", R"(QFileInfo::exists(UserFiles::path(QStringLiteral("RuvoUserDetails"), user));)"},
        {"client/Login.cpp", R"(write(UserFiles::path("RuvoUserDetails", name), details);)"},
        // A notification posted by one program and observed by the other.
        {"client/Shell.cpp", R"(center.postNotificationName(QStringLiteral("OpenPreferences"), object);)"},
        {"monitor/Observer.cpp", R"(if (name == QLatin1String("OpenPreferences")) open();)"},
        // Two tools are two layers.
        {"tools/txruvo/Out.cpp", R"(center.postNotificationName("EngineDone");)"},
        {"tools/daemon/In.cpp", R"(else if (name == "EngineDone"))"},
        // A key through a named constant, and a tool's own key, are fine.
        {"desktop/Report.cpp", R"(QLLocalizedString(FileKeys::kUserDetailsPath);)"},
        {"tools/webservice/Own.cpp", R"(QLLocalizedString("WebServiceOnly");)"},
        {"tools/README.cpp", R"(QLLocalizedString("UserDetailsPath");)"},
    };
    const QMap<QString, QStringList> expected{
        {"EngineDone", {"tools/daemon/In.cpp", "tools/txruvo/Out.cpp"}},
        {"OpenPreferences", {"client/Shell.cpp", "monitor/Observer.cpp"}},
        {"RuvoUserDetails", {"client/Login.cpp", "monitor/Status.cpp"}},
        {"UserDetailsPath", {"common/Files.cpp", "tools/daemon/Quota.cpp"}},
    };
    EXPECT_EQ(KeyLiterals::spelledInSeveralLayers(sources), expected);
    EXPECT_EQ(KeyLiterals::spelledInSeveralLayers(sources, {"UserDetailsPath", "EngineDone"}).keys(),
              (QStringList{"OpenPreferences", "RuvoUserDetails"}))
        << "an allowed key is left out";
}

TEST(KeyLiterals, CheckerFindsMessageTypeNumbersOutsideMessaging)
{
    const QMap<QString, QString> sources{
        {"client/Main.cpp", R"(constexpr int kBrowseButtonMessage = 8;)"},
        {"monitor/Controller.h", "enum MessageType\n{\n    IPCMessageTypeHello = 3,\n};"},
        {"monitor/Prefs.cpp", R"(if (type == 3) answer();)"},
        {"tools/daemon/Daemon.cpp", R"(mMessenger->sendIPCMessage(QStringLiteral("Start"), 4, false);)"},
        {"tools/msgsend/main.cpp", R"(IPCMessage::build(payload, 2, from, to);)"},
        // The one home of the numbers, and named types elsewhere, are fine.
        {"common/messaging/IPCMessageType.h", R"(HelloAnswer = 8, constexpr int kAnyMessage = 1;)"},
        {"client/Other.cpp",
         R"(sendIPCMessage(QString(), IPCMessageType::Hello, true); if (type == IPCMessageType::Hello))"},
        {"monitor/Sizes.cpp", R"(constexpr int kFolderNameLength = 50; if (count == 3))"},
    };
    const QMap<QString, QStringList> expected{
        {"2", {"tools/msgsend/main.cpp"}},
        {"3", {"monitor/Controller.h", "monitor/Prefs.cpp"}},
        {"4", {"tools/daemon/Daemon.cpp"}},
        {"8", {"client/Main.cpp"}},
    };
    EXPECT_EQ(KeyLiterals::messageTypesOutsideMessaging(sources), expected);
}

TEST(KeyLiterals, EveryKeyOfTheTreeIsSpelledInOneLayer)
{
    QMap<QString, QString> sources = sourceTexts();
    ASSERT_GT(sources.size(), 100) << "no sources found under " << TX_SOURCE_TREE;
    sources.remove(SharedFileKeys::kTreeDefinitions.table);  // the declarations name every shared file's key
    const QMap<QString, QStringList> spelled = KeyLiterals::spelledInSeveralLayers(sources, kStandInProtocolKeys);
    for (auto key = spelled.cbegin(); key != spelled.cend(); ++key) {
        ADD_FAILURE() << "\"" << key.key().toStdString()
                      << "\" is spelled in several layers: " << key.value().join(", ").toStdString()
                      << "; name it once, as a constant in the lowest layer that needs it";
    }
    const QMap<QString, QStringList> numbers = KeyLiterals::messageTypesOutsideMessaging(sources);
    for (auto number = numbers.cbegin(); number != numbers.cend(); ++number) {
        ADD_FAILURE() << "message type " << number.key().toStdString()
                      << " is written as a number in: " << number.value().join(", ").toStdString()
                      << "; use IPCMessageType";
    }
}

}  // namespace
