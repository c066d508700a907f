/*
 * Checks how the proxy settings file becomes the engine's "--proxy=" argument, which credentials
 * an error report may hand the proxy, and how saving turns the dialog's fields and the check box
 * states into that file. The fixture writes property lists into the sandbox home and builds both
 * stored setting maps and ProxyData field sets. The table-driven tests rewrite the one setting
 * file per case and then read it through a new ProxyController or the ProxySettingFile statics, so
 * cases share nothing but that file. A save reads the check box state file, so the tests write
 * those states before saving.
 */
#include "common/proxy/ProxyController.h"
#include "common/categories/QuellonExtension.h"
#include "common/proxy/ProxyCheckBoxStateFile.h"
#include "common/proxy/ProxySettingFile.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

class ProxySettingsTest : public SandboxFixture
{
protected:
    QString settingFile() const { return home() + "/ProxySetting.plist"; }

    // ASSERT_TRUE inside a void helper returns only from the helper, so after a failed write the
    // caller's checks still run against whatever the file held before.
    void writeSetting(const QVariantMap &setting) { ASSERT_TRUE(PropertyList::write(settingFile(), setting)); }

    // The switches are QVariant so that cases can store them as numbers or as text such as "1".
    // The password is stored in encrypted form, which ProxySettingFile::password turns back into
    // clear text, as the save test shows.
    static QVariantMap enabledSetting(const QVariant &enable, const QVariant &authEnable, const QString &userName,
                                      const QString &password, const QString &address = "proxy.example.net",
                                      const QString &port = "3128")
    {
        return {{"ProxyEnable", enable},     {"ProxyAuthEnable", authEnable},
                {"ProxyAddress", address},   {"ProxyPort", port},
                {"ProxyUserName", userName}, {"ProxyPassword", quellonExtension::encryptedString(password)}};
    }

    static ProxyData fields(const QString &address, const QString &port, const QString &userName = "",
                            const QString &password = "")
    {
        ProxyData data;
        data.setIpaddress(address);
        data.setPort(port);
        data.setUserName(userName);
        data.setPassword(password);
        return data;
    }

    // The state file has no path here, and save reads it as its switches: "0" for off, "1" for on,
    // and "2" for the system's proxy.
    static void writeCheckStates(const QString &enable, const QString &authEnable)
    {
        ASSERT_TRUE(ProxyCheckBoxStateFile::write({{"ProxyEnable", enable}, {"ProxyAuthEnable", authEnable}}));
    }
};

// Empty is not null for QString: the getters must hand back empty, non-null text. A
// ProxyController built without a path gives the bare "--proxy=" that every unusable setting
// yields.
TEST(ProxyDataTest, UnsetFieldsReadAsEmptyText)
{
    ProxyData data;
    for (const QString &value : {data.userName(), data.password(), data.ipaddress(), data.port()}) {
        EXPECT_FALSE(value.isNull());
        EXPECT_TRUE(value.isEmpty());
    }
    data.setUserName("alice");
    data.setPort("8080");
    data.clearProxyData();
    EXPECT_EQ(data.userName(), "");
    EXPECT_EQ(data.port(), "");
    EXPECT_EQ(ProxyController().proxyArgument(), "--proxy=");
}

// The argument is "--proxy=user:password@address:port". Enable 1, 2 or "1" turns the proxy on,
// while 0 or an absent key gives "--proxy=". Credentials appear only when authentication is
// exactly 1 and a user name is set, and they are percent-encoded as UTF-8: "p@ss:w%rd/" becomes
// "p%40ss%3Aw%25rd%2F" and "ä" becomes "%C3%A4". An address holding '@' or a port holding ':'
// empties the whole argument.
TEST_F(ProxySettingsTest, SettingFileToProxyArgument)
{
    const struct
    {
        const char *name;
        QVariantMap setting;
        QString argument;
    } cases[] = {
        {"disabled", enabledSetting(0, 1, "alice", "secret"), "--proxy="},
        {"enable absent", {{"ProxyAddress", "proxy.example.net"}, {"ProxyPort", "3128"}}, "--proxy="},
        {"enabled without authentication keeps no credentials", enabledSetting(1, 0, "alice", "secret"),
         "--proxy=:@proxy.example.net:3128"},
        {"enable 2 counts as enabled", enabledSetting(2, 0, "alice", "secret"), "--proxy=:@proxy.example.net:3128"},
        {"enable as text", enabledSetting("1", "1", "alice", "secret"), "--proxy=alice:secret@proxy.example.net:3128"},
        {"credentials", enabledSetting(1, 1, "alice", "secret"), "--proxy=alice:secret@proxy.example.net:3128"},
        {"authentication 2 is not 1", enabledSetting(1, 2, "alice", "secret"), "--proxy=:@proxy.example.net:3128"},
        {"user name with an empty address", enabledSetting(1, 1, "alice", "secret", ""), "--proxy=alice:secret@:3128"},
        {"no user name", enabledSetting(1, 1, "", "secret"), "--proxy=:@proxy.example.net:3128"},
        {"separators in credentials are escaped", enabledSetting(1, 1, "corp\\al:ice", "p@ss:w%rd/"),
         "--proxy=corp%5Cal%3Aice:p%40ss%3Aw%25rd%2F@proxy.example.net:3128"},
        {"non-ASCII password as UTF-8", enabledSetting(1, 1, "alice", "pässwörd"),
         "--proxy=alice:p%C3%A4ssw%C3%B6rd@proxy.example.net:3128"},
        {"IPv4 address", enabledSetting(1, 0, "", "", "10.0.0.8", "80"), "--proxy=:@10.0.0.8:80"},
        {"address that would reroute the engine", enabledSetting(1, 1, "alice", "secret", "evil@host"), "--proxy="},
        {"port with a separator", enabledSetting(1, 0, "", "", "proxy.example.net", "80:90"), "--proxy="},
    };
    for (const auto &c : cases) {
        writeSetting(c.setting);
        EXPECT_EQ(ProxyController(settingFile()).proxyArgument(), c.argument) << c.name;
    }
}

// What the error report gives the proxy: credentials only while both switches read "1".
TEST_F(ProxySettingsTest, RequestCredentialsOnlyWhileTheProxyAndItsAuthenticationAreOn)
{
    // Unlike the argument, enable 2 gives no credentials here: both switches must read 1 and a
    // password must be stored.
    const struct
    {
        const char *name;
        QVariantMap setting;
        bool given;
    } cases[] = {
        {"both on", enabledSetting(1, 1, "alice", "secret"), true},
        {"both on as text", enabledSetting("1", "1", "alice", "secret"), true},
        {"proxy off", enabledSetting(0, 1, "alice", "secret"), false},
        {"the system's proxy", enabledSetting(2, 1, "alice", "secret"), false},
        {"authentication off", enabledSetting(1, 0, "alice", "secret"), false},
        {"no password stored", {{"ProxyEnable", 1}, {"ProxyAuthEnable", 1}, {"ProxyUserName", "alice"}}, false},
    };
    for (const auto &c : cases) {
        writeSetting(c.setting);
        const auto credentials = ProxySettingFile::requestCredentials(settingFile());
        // ASSERT ends the test on a mismatch, so the optional is dereferenced below only when its
        // presence was expected.
        ASSERT_EQ(credentials.has_value(), c.given) << c.name;
        if (credentials) {
            EXPECT_EQ(credentials->userName, "alice") << c.name;
            EXPECT_EQ(credentials->password, "secret") << c.name;
        }
    }
    writeText(settingFile(), "<plist><dict><key>ProxyEnable");
    EXPECT_FALSE(ProxySettingFile::requestCredentials(settingFile())) << "a damaged file gives none";
}

// A missing file, a null path, empty bytes, a truncated plist, binary junk and a plist whose top
// level is a list all read as no proxy with an empty address.
TEST_F(ProxySettingsTest, UnusableFileMeansNoProxy)
{
    EXPECT_EQ(ProxyController(settingFile()).proxyArgument(), "--proxy=") << "missing";
    EXPECT_EQ(ProxyController(QString()).proxyArgument(), "--proxy=") << "no path";
    // The explicit length 9 keeps the leading NUL byte, where the const char* constructor would
    // stop; the hex dump labels each failing content.
    for (const QByteArray &content : {QByteArray(), QByteArray("<plist><dict><key>ProxyEnable"),
                                      QByteArray("\x00\x01garbage", 9), PropertyList::toData(QVariantList{1, 2})}) {
        writeText(settingFile(), content);
        const ProxyController controller(settingFile());
        EXPECT_EQ(controller.proxyArgument(), "--proxy=") << content.toHex().constData();
        EXPECT_EQ(controller.proxyData().ipaddress(), "");
    }
}

TEST_F(ProxySettingsTest, SaveNeedsTheCheckBoxStates)
{
    EXPECT_EQ(ProxySettingFile::save(settingFile(), fields("proxy.example.net", "3128")),
              ProxySettingFile::kSaveNoCheckStates);
    EXPECT_FALSE(QFileInfo::exists(settingFile()));
}

// Save trims the address and the port and stores the text states as 64-bit integers. The password
// is stored in a form other than clear text, and the file is left readable and writable by its
// owner alone.
TEST_F(ProxySettingsTest, SaveWritesCredentialsOnlyForAnEnabledProxy)
{
    writeCheckStates("1", "1");
    ASSERT_EQ(ProxySettingFile::save(settingFile(), fields(" proxy.example.net ", "3128 ", "alice", "s3cr:t@")),
              ProxySettingFile::kSaveWritten);
    const QVariantMap saved = ProxySettingFile::read(settingFile()).value_or(QVariantMap());
    EXPECT_EQ(saved.value("ProxyEnable"), QVariant(qint64(1)));
    EXPECT_EQ(saved.value("ProxyAuthEnable"), QVariant(qint64(1)));
    EXPECT_EQ(saved.value("ProxyAddress"), "proxy.example.net");
    EXPECT_EQ(saved.value("ProxyPort"), "3128");
    EXPECT_EQ(saved.value("ProxyUserName"), "alice");
    EXPECT_NE(saved.value("ProxyPassword"), "s3cr:t@");
    EXPECT_EQ(ProxySettingFile::password(saved), "s3cr:t@");
    // In Qt's flags the owner bits are 0x7000, group 0x0070 and other 0x0007; the mask leaves out
    // the 0x0700 bits, which describe the current user.
    EXPECT_EQ(QFile::permissions(settingFile()) & 0x7077, PropertyList::kOwnerReadWrite);  // owner, group, other
    // The ':' and '@' in the password become %3A and %40, so the argument still splits at its own
    // separators.
    EXPECT_EQ(ProxyController(settingFile()).proxyArgument(), "--proxy=alice:s3cr%3At%40@proxy.example.net:3128");

    // No proxy keeps only the two states: the file is replaced whole. The system's
    // proxy (2), copied into the fields, keeps its address for the engine.
    writeCheckStates("0", "0");
    ASSERT_EQ(ProxySettingFile::save(settingFile(), fields("proxy.example.net", "3128", "alice", "pw")),
              ProxySettingFile::kSaveWritten);
    const QVariantMap flagsOnly = ProxySettingFile::read(settingFile()).value_or(QVariantMap());
    // QVariantMap keys come back sorted, which is why ProxyAuthEnable comes first.
    EXPECT_EQ(flagsOnly.keys(), QStringList({"ProxyAuthEnable", "ProxyEnable"}));
    writeCheckStates("2", "0");
    ASSERT_EQ(ProxySettingFile::save(settingFile(), fields("system.example.net", "8080", "", "")),
              ProxySettingFile::kSaveWritten);
    EXPECT_EQ(ProxyController(settingFile()).proxyArgument(), "--proxy=:@system.example.net:8080");

    // A disabled proxy needs no address.
    writeCheckStates("0", "1");
    EXPECT_EQ(ProxySettingFile::save(settingFile(), fields("", "")), ProxySettingFile::kSaveWritten);
}

// Before each save the file holds a valid enabled setting, and after the loop its bytes must be
// unchanged. Each of these is refused with a reason: an empty address or port, a blank, '@' or ':'
// in the address, a port of 0 or 65536, a port with letters or a sign, authentication on with
// either credential empty, and the system's proxy without an address.
TEST_F(ProxySettingsTest, SaveRefusesMissingOrInvalidFieldsAndKeepsTheFile)
{
    writeSetting(enabledSetting(1, 0, "", ""));
    const QByteArray before = readText(settingFile());
    const struct
    {
        const char *enable;
        const char *authEnable;
        ProxyData fields;
    } cases[] = {
        {"1", "0", fields("", "3128")},
        {"1", "0", fields("proxy.example.net", "")},
        {"1", "0", fields("proxy example", "3128")},
        {"1", "0", fields("user@proxy.example.net", "3128")},
        {"1", "0", fields("proxy.example.net:8080", "3128")},
        {"1", "0", fields("proxy.example.net", "0")},
        {"1", "0", fields("proxy.example.net", "65536")},
        {"1", "0", fields("proxy.example.net", "http")},
        {"1", "0", fields("proxy.example.net", "-80")},
        {"1", "1", fields("proxy.example.net", "3128", "", "secret")},
        {"1", "1", fields("proxy.example.net", "3128", "alice", "")},
        {"2", "0", fields("", "3128")},
    };
    for (const auto &c : cases) {
        writeCheckStates(c.enable, c.authEnable);
        QString reason;
        EXPECT_EQ(ProxySettingFile::save(settingFile(), c.fields, &reason), ProxySettingFile::kSaveRefused)
            << c.fields.ipaddress().toStdString() << " / " << c.fields.port().toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_EQ(readText(settingFile()), before);
}

// A folder in the file's place, a relative name and an empty path are each refused with a reason.
// The relative name must leave no file in the working directory.
TEST_F(ProxySettingsTest, SaveThatCannotWriteIsNotASuccess)
{
    writeCheckStates("1", "0");
    const QString folderInTheWay = home() + "/taken";
    ASSERT_TRUE(QDir().mkpath(folderInTheWay));
    for (const QString &path : {folderInTheWay, QString("ProxySetting.plist"), QString()}) {
        QString reason;
        EXPECT_EQ(ProxySettingFile::save(path, fields("proxy.example.net", "3128"), &reason),
                  ProxySettingFile::kSaveRefused)
            << path.toStdString();
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists("ProxySetting.plist"));
}

// Names, dotted names, IPv4, bracketed IPv6 and a trailing dot pass. A leading hyphen, an empty
// label, a blank, '@', ':', '/', a scheme, bare IPv6, a trailing line break or 254 characters
// fail. Ports must be plain decimal from 1 to 65535.
TEST(ProxyAddressTest, AcceptsHostNamesAndAddressesOnly)
{
    for (const char *good : {"proxy", "proxy.example.net", "10.1.2.3", "my-proxy.corp", "[fe80::1]", "p_x.local."})
        EXPECT_TRUE(ProxySettingFile::isValidAddress(good)) << good;
    for (const char *bad : {"", "-proxy", "proxy..net", "a b", "a@b", "a:8080", "http://proxy", "a/b", "fe80::1",
                            "proxy\n", "[fe80::1]\n"})
        EXPECT_FALSE(ProxySettingFile::isValidAddress(bad)) << bad;
    EXPECT_FALSE(ProxySettingFile::isValidAddress(QString(254, 'a')));
    for (const char *good : {"1", "80", "65535"})
        EXPECT_TRUE(ProxySettingFile::isValidPort(good)) << good;
    for (const char *bad : {"", "0", "65536", "080000", " 80", "8o", "+80", "80\n"})
        EXPECT_FALSE(ProxySettingFile::isValidPort(bad)) << bad;
}

}  // namespace
