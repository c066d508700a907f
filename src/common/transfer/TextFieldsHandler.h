#pragma once

#include "common/transfer/DataHandler.h"

#include <QList>
#include <QString>

// A record whose fields are texts, each stored as the line gives it under a key the record names
// for it, and null until a line carries it. The record lists its keys and the fields they fill in
// a static `fields()`, which this class reads as a friend.
template <class Record>
class TextFieldsHandler : public DataHandler
{
public:
    void Data(QStringView value, QStringView key) override
    {
        for (const Field &field : Record::fields())
            if (key == field.key)
                static_cast<Record &>(*this).*field.text = value.toString();
    }

    void ClearData() override
    {
        for (const Field &field : Record::fields())
            (static_cast<Record &>(*this).*field.text).clear();
    }

protected:
    struct Field
    {
        QStringView key;
        QString Record::*text;
    };
};
