#include "platform/StoredItemNames.h"

#include <gtest/gtest.h>

// A version file's name is read back into the slot and the name it was made from; any other name reads as none.
TEST(StoredItemNamesTest, AVersionsNameIsReadBackIntoItsSlotAndItsBase)
{
    struct Case
    {
        const char *name;
        const char *base;  // null: not a version file
        int slot;
    };
    const Case cases[] = {
        {"a.txt.qlvn001", "a.txt", 1},
        {"a.txt_.chk.qlvn005", "a.txt_.chk", 5},
        {"a.qlvn.txt.qlvn012", "a.qlvn.txt", 12},
        {"a.txt", nullptr, 0},
        {".qlvn001", nullptr, 0},
        {"a.txt.qlvn000", nullptr, 0},
        {"a.txt.qlvn", nullptr, 0},
        {"a.txt.qlvn-01", nullptr, 0},
        {"a.txt.qlvn+01", nullptr, 0},
        {"a.txt.qlvn 01", nullptr, 0},
        {"a.txt.qlvn01x", nullptr, 0},
    };
    for (const Case &c : cases) {
        const auto version = StoredItemNames::versionSlotOf(c.name);
        ASSERT_EQ(version.has_value(), c.base != nullptr) << c.name;
        if (version) {
            EXPECT_EQ(version->baseName, c.base) << c.name;
            EXPECT_EQ(version->slot, c.slot) << c.name;
        }
    }
    for (int slot : {1, 5, 123}) {
        EXPECT_EQ(StoredItemNames::versionSlotOf(StoredItemNames::versionName("x.txt", slot))->slot, slot);
        EXPECT_EQ(StoredItemNames::versionSlotOf(StoredItemNames::markerVersionName("x.txt", slot))->baseName,
                  "x.txt_.chk");
    }
}

// A companion's name never passes 255 bytes: a long name keeps its start, cut on a character, and a hash.
TEST(StoredItemNamesTest, ALongNamesCompanionsAreShortenedOnACharacter)
{
    const QString shortName = QString(250, 'a');
    EXPECT_EQ(StoredItemNames::markerName(shortName), shortName + "_.chk");
    const QString longName = QString(200, 'a') + QString(30, QChar(0x00e9));  // 260 bytes
    const QString marker = StoredItemNames::markerName(longName);
    EXPECT_LE(marker.toUtf8().size(), 255);
    EXPECT_TRUE(marker.endsWith("_.chk"));
    EXPECT_TRUE(longName.startsWith(marker.section('~', 0, 0)));
    EXPECT_NE(StoredItemNames::markerName(longName + "b"), marker) << "the hash tells two long names apart";
    EXPECT_EQ(StoredItemNames::versionBaseName(longName),
              StoredItemNames::versionName(longName, 1).chopped(QString(".qlvn001").size()));
}
