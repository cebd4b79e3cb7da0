#pragma once
#include <QFrame>

class QSqlError;

// The one top-level window of the program. GUI thread only.
class Win : public QFrame {
    Q_OBJECT
public:
    explicit Win(QWidget *parent = nullptr);

    // Shows the database error dialog for a failed query and returns true; false when there was no error.
    bool DbError(const QSqlError &error);
};
