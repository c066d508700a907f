#include "webservice/ServiceConfig.h"
#include "webservice/EncryptionSetups.h"
#include "webservice/FormFields.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(FormFieldsTest, DecodesFieldsInOrder)
{
    // The input mixes '+' and %20 for spaces, a name with no '=', an empty name, an empty pair
    // from "&&" and a value holding a second '='. The expected list keeps the order, drops the
    // empty pair, keeps "c" with an empty value, and splits "e" only at its first '='.
    const FormFields fields = parseFormFields("a=1&b=x%20y+z&c&=v&d=%C3%A9%3D%26&&e=1=2");
    const FormFields expected{{"a", "1"},  {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", QString::fromUtf8("é=&")},
                              {"e", "1=2"}};
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(formValue(fields, "d"), QString::fromUtf8("é=&"));
    // A name that was not sent gives a null QString, so a caller can tell it apart from a field
    // sent empty, such as "c".
    EXPECT_TRUE(formValue(fields, "missing").isNull());
}

TEST(ServiceConfigTest, ReadsAccountsAndFailureModes)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/config.json";
    QString error;
    // The file does not exist yet, and the error must name it so the failure can be traced.
    EXPECT_FALSE(ServiceConfig::read(path, &error).has_value());
    EXPECT_TRUE(error.contains("config.json"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"accounts": [{"username": "u", "password": "p", "enctype": "private", "pvtkey": "k"}],
                   "syncAccounts": [{"username": "s", "password": "q", "ruvosrvrip": "1.2.3.4"}],
                   "failures": {"/x": "slow"}, "slowReplyMs": 250})");
    file.close();
    const auto config = ServiceConfig::read(path, &error);
    ASSERT_TRUE(config.has_value()) << error.toStdString();
    ASSERT_NE(config->findAccount("u"), nullptr);
    EXPECT_EQ(config->findAccount("u")->pvtkey, "k");
    EXPECT_EQ(config->findAccount("nobody"), nullptr);
    EXPECT_EQ(config->findSyncAccount("s")->ruvosrvrip, "1.2.3.4");
    EXPECT_EQ(config->failureFor("/x"), "slow");
    EXPECT_TRUE(config->failureFor("/y").isEmpty());
    // slowReplyMs is read as a duration in milliseconds, so 250 in the file gives a count of 250.
    EXPECT_EQ(config->slowReply.count(), 250);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[not an object");
    file.close();
    // Text that is not a JSON object is refused as well, rather than read as an empty
    // configuration.
    EXPECT_FALSE(ServiceConfig::read(path, &error).has_value());
}

// A damaged file of set-ups is refused with what is wrong with it, and left as it is.
TEST(EncryptionSetupsTest, ADamagedFileIsToldWithWhatIsWrong)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("config.json.setups.json");
    const struct
    {
        QByteArray content;
        QString reason;
    } cases[] = {
        {"{\"new\": ", "damaged: unterminated object"},
        {"[{\"enctype\": \"private\"}]", "damaged: it holds an array, not an object of set-ups by user name"},
        {"{\"new\": {\"pvtkey\": \"k\"}}", "damaged: no enctype for new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        EncryptionSetups setups(path);
        QString error;
        // load must fail for each case, and the error must carry the reason, not just a generic
        // failure.
        EXPECT_FALSE(setups.load(&error));
        EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Reading the bytes back shows the refused file was not rewritten or emptied by the failed
        // load.
        EXPECT_EQ(file.readAll(), c.content);
    }
}
