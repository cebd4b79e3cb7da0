#pragma once
// Base of every row that a pane's search can hide: the two lower-case keys the query is matched
// against. GUI thread only.
#include <QFrame>
#include <QString>

class WSearch : public QFrame {
    Q_OBJECT
public:
    explicit WSearch(QWidget *parent = nullptr);

    // Sets the row's visibility for a query (empty or lower case) and returns it. A plain row is
    // visible when the query is empty or one of its keys contains it.
    virtual bool Search(const QString &query);

    bool Matches(const QString &query) const;

    QString nameKey;
    QString descKey;
};
