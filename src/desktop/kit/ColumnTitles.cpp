/*
 * Maps a horizontal header section to its title; any other request yields an empty QVariant.
 */
#include "desktop/kit/ColumnTitles.h"

QVariant ColumnTitles::headerData(const QStringList &titles, int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= titles.size())
        return {};
    return titles.at(section);
}
