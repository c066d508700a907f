#pragma once

#include <QStringView>

// A record that one engine output line fills. The parser first clears the
// record, then hands it each value of the line under its key.
class DataHandler
{
public:
    virtual ~DataHandler() = default;

    // Stores the value in the field that the key names; an unknown key is ignored.
    // Both are views into the parsed line (a value with entities into its
    // decoded copy): they are valid only during the call.
    virtual void Data(QStringView value, QStringView key) = 0;
    // Sets every field to none.
    virtual void ClearData() = 0;
};
