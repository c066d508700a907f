#include "common/transfer/FileTransferData.h"

#include "platform/PathTemplate.h"

#include <algorithm>

namespace {

// The key of each field, in the order of FileTransferData::Field, which is the
// order of a progress line's attributes.
constexpr QStringView kKeys[] = {
    u"offset",   u"size",      u"tottrf_sz", u"tot_sz",   u"cum_size", u"per",   u"rate_trf", u"remain_time",
    u"trf_type", u"folder_id", u"mpc",       u"enc_name", u"file_ver", u"fname", u"mod_time",
};

// Compared in line: the keys are a few characters long, shorter than a library call's setup.
bool sameKey(QStringView key, QStringView known)
{
    return key.size() == known.size() && std::equal(key.begin(), key.end(), known.begin());
}

}  // namespace

void FileTransferData::Data(QStringView value, QStringView key)
{
    static_assert(std::size(kKeys) == FieldCount);
    // Every field of every progress line comes here, mostly in the order of the keys:
    // the search starts at the key after the last one found.
    for (int tried = 0; tried < FieldCount; ++tried) {
        const int field = (mNextField + tried) % FieldCount;
        if (sameKey(key, kKeys[field])) {
            mSpans[field] = {mValues.size(), value.size()};
            mValues.append(value.data(), value.size());
            mNextField = (field + 1) % FieldCount;
            return;
        }
    }
}

void FileTransferData::ClearData()
{
    mValues.clear();
    mSpans.fill(Span());
    mNextField = 0;
}

QStringView FileTransferData::field(Field field) const
{
    const Span span = mSpans[field];
    if (span.start < 0)
        return {};
    // An empty value is still a value: not null.
    return span.length == 0 ? QStringView(u"") : QStringView(mValues.constData() + span.start, span.length);
}

QString FileTransferData::description() const
{
    return PathTemplate::fillTemplate(
        QStringLiteral("mModTime %@ \nmEncFile %@ \nmMPCName %@ \nmFolderID %@"),
        {mod_time().toString(), enc_name().toString(), mpc().toString(), folder_id().toString()});
}
