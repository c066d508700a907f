// The account's quota and plan as the client stores them, the quota warning and the status-window details.

#include "common/account/QuotaStatus.h"

#include "support/SandboxFixture.h"

#include "common/categories/QuellonExtension.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace QuotaStatus;

// Inherits the sandbox from SandboxFixture, so the per-user files written here stay inside each
// test's own directory.
class QuotaStatusTest : public SandboxFixture
{
protected:
    static QString userFile(const QString &key)
    {
        // Fills the path template found under the given text key with the user name "ann" and
        // cleans it, giving the same file that the quota and plan readers use for that user.
        return QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString(key), {QStringLiteral("ann")}));
    }
};

TEST_F(QuotaStatusTest, QuotaIsUsedUpWithTenMegabytesOrLessLeft)
{
    struct Case
    {
        double total, used;
        bool usedUp;
    };
    // The 89.6 and 89.4 cases sit on either side of the limit; use beyond the total and a zero
    // total both count as used up, while 0.5 MB used of 1024 does not.
    for (const Case c : {Case{100, 89.6, true}, Case{100, 89.4, false}, Case{100, 120, true}, Case{0, 0, true},
                         Case{1024, 0.5, false}})
        EXPECT_EQ(isQuotaUsedUp({c.total, c.used}), c.usedUp) << c.total << " " << c.used;
}

TEST_F(QuotaStatusTest, QuotaFiguresAreReadScrambledOrPlain)
{
    // With no file at all the reader gives zero figures instead of failing.
    EXPECT_EQ(getQuotaDetailsForUser("ann").totalMB, 0) << "no plist";
    const QString path = userFile("UserDetailsPath");
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The total is written scrambled and the used figure as a plain number, and both read back, so
    // the reader takes either form for each key.
    ASSERT_TRUE(PropertyList::write(
        path, QVariantMap{{"TOTALQUOTASIZE", quellonExtension::encryptedString("1024")}, {"USEDQUOTASIZE", 0.5}}));
    const Quota quota = getQuotaDetailsForUser("ann");
    EXPECT_EQ(quota.totalMB, 1024);
    EXPECT_EQ(quota.usedMB, 0.5);

    const QVariantMap details = constructDetailsforDesktopNotificationWindowForUser("ann", quota, Plan::Business);
    // Worked numbers: 0.5 MB of 1024 MB is about 0.05 %, which is still shown as 1.
    EXPECT_EQ(details.value("PercentageQuota"), "1") << "rounded up, as the client's bar shows any use";
    // 1024 MB shows as "1 GB" and 0.5 MB as "512 KB", so each step is a factor of 1024.
    EXPECT_EQ(details.value("TotalQuota"), "1 GB");
    EXPECT_EQ(details.value("UsedQuota"), "512 KB");
    EXPECT_EQ(details.value("AccountType"), "Business");
    EXPECT_EQ(
        constructDetailsforDesktopNotificationWindowForUser("ann", Quota{}, Plan::Unknown).value("PercentageQuota"),
        "0")
        << "no total: no division by zero";
    // An unknown quota drops the three figure keys, and an unknown plan drops AccountType.
    const QVariantMap unknown = constructDetailsforDesktopNotificationWindowForUser("ann", std::nullopt, Plan::Unknown);
    EXPECT_FALSE(unknown.contains("UsedQuota") || unknown.contains("TotalQuota") || unknown.contains("PercentageQuota"))
        << "an unknown quota has no figures";
    EXPECT_FALSE(
        constructDetailsforDesktopNotificationWindowForUser("ann", quota, Plan::Unknown).contains("AccountType"));
}

// Figures no size can be (infinite, not a number, beyond a byte count) neither break the reading nor the texts.
TEST_F(QuotaStatusTest, FiguresBeyondAnySizeReadAsNoneOrShowAsTheLargest)
{
    const QString path = userFile("UserDetailsPath");
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"TOTALQUOTASIZE", quellonExtension::encryptedString("inf")},
                                                      {"USEDQUOTASIZE", quellonExtension::encryptedString("nan")}}));
    // Infinite or not-a-number texts read as 0 rather than being kept.
    EXPECT_EQ(getQuotaDetailsForUser("ann").totalMB, 0);
    EXPECT_EQ(getQuotaDetailsForUser("ann").usedMB, 0);

    // 1e308 and 1e300 MB are beyond any quint64 byte count, so both texts show the largest size
    // instead of overflowing, and the tiny but nonzero ratio still rounds up to 1.
    ASSERT_TRUE(PropertyList::write(path, QVariantMap{{"TOTALQUOTASIZE", 1e308}, {"USEDQUOTASIZE", 1e300}}));
    const Quota huge = getQuotaDetailsForUser("ann");
    const QVariantMap details = constructDetailsforDesktopNotificationWindowForUser("ann", huge, Plan::Unknown);
    const QString largest = QLUtility::formatedFileSizeAsString(std::numeric_limits<quint64>::max());
    EXPECT_EQ(details.value("TotalQuota"), largest);
    EXPECT_EQ(details.value("UsedQuota"), largest);
    EXPECT_EQ(details.value("PercentageQuota"), "1");
    EXPECT_EQ(percentage({std::numeric_limits<double>::quiet_NaN(), 1}), 0);
    EXPECT_EQ(percentage({1, std::numeric_limits<double>::quiet_NaN()}), 0);
}

TEST_F(QuotaStatusTest, ADamagedQuotaRecordIsLeftAsItIsAndTheWriteRefused)
{
    const QString path = userFile("UserDetailsPath");
    // One record is cut off mid-key and one is well formed with an array where a dictionary is
    // expected; both count as damaged.
    for (const QByteArray &damaged : {QByteArray("<plist><dict><key>TOTAL"), QByteArray("<plist><array/></plist>")}) {
        writeText(path, damaged);
        QString error;
        EXPECT_FALSE(storeQuotaDetails("ann", {5120, 20}, &error));
        EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        // The refused write leaves the damaged bytes exactly as they were.
        EXPECT_EQ(readText(path), damaged);
    }
    QFile::remove(path);
    ASSERT_TRUE(storeQuotaDetails("ann", {5120, 20}));
    EXPECT_EQ(getQuotaDetailsForUser("ann").usedMB, 20);
    // A freshly stored record must not be readable by group or others.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(QuotaStatusTest, PlanIsTheExactText)
{
    struct Case
    {
        const char *text;
        Plan plan;
    };
    // Only the exact texts match: a trailing newline or another letter case gives Unknown, as does
    // a missing file.
    for (const Case c : {Case{"Business", Plan::Business}, Case{"Personal", Plan::Personal},
                         Case{"Business\n", Plan::Unknown}, Case{"business", Plan::Unknown}}) {
        writeText(userFile("PlanFilePath"), c.text);
        EXPECT_EQ(getPlanForUser("ann"), c.plan) << c.text;
    }
    QFile::remove(userFile("PlanFilePath"));
    EXPECT_EQ(getPlanForUser("ann"), Plan::Unknown);
}

}  // namespace
