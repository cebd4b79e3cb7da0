#pragma once
// A pane with a search bar in its head. Typing hides the list behind a spinner and searches once,
// 1.5 s after the last edit; the query reaches Search in lower case. GUI thread only.
#include "widgets/wpane.h"

class BButton;
class QLineEdit;
class QTimer;
class WLoad;

class WSPane : public WPane {
    Q_OBJECT
public:
    explicit WSPane(const QString &title = QString(), QWidget *parent = nullptr);

    // Applies a query (empty or lower case) to the rows: the WSearch rows that are direct children of
    // the body. Rows inside a segment are reached through the segment.
    virtual void Search(const QString &query);

    // Empties the field, shows the head row and hides the bar, without searching.
    void ClearSearch();

    QWidget *SearchBar() const { return searchBar; }
    QLineEdit *SearchField() const { return searchField; }
    WLoad *Spinner() const { return spinner; }
    QTimer *DelayTimer() const { return delayTimer; }
    BButton *SearchButton() const { return searchButton; }
    BButton *CloseButton() const { return closeButton; }

private:
    void OpenBar();
    void CloseBar();
    void Edited();
    void Delayed();

    QWidget *searchBar;
    QLineEdit *searchField;
    WLoad *spinner;
    QTimer *delayTimer;
    BButton *searchButton;  // for tests; the pane itself only connects them
    BButton *closeButton;
};
