#pragma once

#include <QStringList>
#include <QVariant>

namespace ColumnTitles {

// What a table's header shows over a section: the text of the horizontal header by the column's
// place in `titles`, and nothing for a row's header, another role or a column beyond them.
QVariant headerData(const QStringList &titles, int section, Qt::Orientation orientation, int role);

}  // namespace ColumnTitles
