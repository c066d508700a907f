#pragma once

#include <QString>

#include <optional>
#include <utility>

// The text of the last value formatted, made again only when the value
// changes: a session reads thousands of lines a second, and most of the
// figures shown (a total, a speed, a time left) repeat from line to line.
template <typename Value>
class RememberedText
{
public:
    // The text of `value`, as `format(value)` makes it.
    template <typename Format>
    const QString &of(Value value, Format format)
    {
        if (!mLast || mLast->first != value)
            mLast = {value, format(value)};
        return mLast->second;
    }
    void forget() { mLast.reset(); }

private:
    std::optional<std::pair<Value, QString>> mLast;
};
