/*
 * Reads one version-list line into VersionFields. The modification time and the version are kept
 * as text; the size is the number its text begins with.
 */
#include "engine/parsing/VersionData.h"

#include <QRegularExpression>

namespace {

// The number a text begins with, after leading blanks; 0 when it begins with none.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?))"));
    const QRegularExpressionMatch match = number.match(text);
    // Text without a leading number gives a size of 0; "12.5kB" gives 12.5.
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

}  // namespace

void VersionData::Data(QStringView value, QStringView key)
{
    if (key == u"mod_time")
        mLMD = value.toString();
    else if (key == u"size")
        mSizeInBytes = leadingNumber(value.toString());
    else if (key == u"ver")
        mVersion = value.toString();
}

void VersionData::ClearData()
{
    // Resets every inherited field between lines, and the computer name too, so a value from the
    // last line never stays on.
    static_cast<VersionFields &>(*this) = VersionFields();
    mMpcName.clear();
}
