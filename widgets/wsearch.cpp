/*
 * A row is shown when the query is empty or appears in either key; Search applies and returns
 * that.
 */
#include "widgets/wsearch.h"

WSearch::WSearch(QWidget *parent) : QFrame(parent) {}

bool WSearch::Matches(const QString &query) const
{
    return query.isEmpty() || nameKey.contains(query) || descKey.contains(query);
}

bool WSearch::Search(const QString &query)
{
    const bool visible = Matches(query);
    setVisible(visible);
    return visible;
}
