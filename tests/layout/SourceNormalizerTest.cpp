#include "SourceNormalizer.h"

#include <gtest/gtest.h>

namespace {

TEST(SourceNormalizer, LeavesEachLiteralBareAndWholeAndNothingOfComments)
{
    const QList<std::pair<QString, QString>> cases{
        // Qt wrappers, prefixes and suffixes.
        {R"(QStringLiteral("Key"))", R"("Key")"},
        {R"(QLatin1String ( u8"Key" ))", R"("Key")"},
        {R"(u"Key"_s + L"Other"_L1)", R"("KeyOther")"},
        // Split literals, however they are joined.
        {"\"Ba\" \"ck\"\n  \"up\"", R"("Backup")"},
        {R"(QStringLiteral("Ba") + u"ck"_s % "up")", R"("Backup")"},
        {R"("Ba" /* the mode */ "ck")", R"("Back")"},
        // Separate literals stay separate.
        {R"(f("a", "b"); g("c") + "d")", R"(f("a", "b"); g("c") + "d")"},
        {R"(x ? "a" : "b")", R"(x ? "a" : "b")"},
        // Comments spell nothing; a quote in a comment or a character literal opens no literal.
        {"a(); // \"Key\" and \"more\n b();", "a(); \n b();"},
        {R"(c = '"'; d = u'"'; e = "Key";)", R"(c = ''; d = u''; e = "Key";)"},
        {R"(n = 1'000; s = "Key";)", R"(n = 1'000; s = "Key";)"},
        // A raw literal, its quotes escaped.
        {R"-(R"(say "hi")")-", R"("say \"hi\"")"},
    };
    for (const auto &[source, expected] : cases)
        EXPECT_EQ(normalizedSource(source), expected) << source.toStdString();
}

}  // namespace
