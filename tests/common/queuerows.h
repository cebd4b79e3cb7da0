/*
 * Inserts rows through Qt's default database connection, which the test must have opened with the
 * store's tables in place; each helper returns false on the first statement that fails.
 */
#pragma once
// Store rows for download queue tests: a course with its package (and access segment), and list entries.
#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The package row is written first and the course row second; if the course insert fails, the
// package row stays.
inline bool InsertCourse(const QByteArray &lid, const QByteArray &cid, const QString &folder,
                         const QString &segment = QStringLiteral("0123456789abcdef0123456789abcdef"))
{
    QSqlQuery q;
    q.prepare(QStringLiteral("INSERT INTO packages (lid, info) VALUES (?, ?)"));
    q.addBindValue(lid);
    // The package info is a JSON object with one "seg" field holding the segment.
    q.addBindValue(QStringLiteral("{\"seg\":\"%1\"}").arg(segment));
    if (!q.exec())
        return false;
    q.prepare(QStringLiteral("INSERT INTO courses (lid, cid, path) VALUES (?, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(folder);
    return q.exec();
}

inline bool InsertDownload(const QByteArray &lid, const QByteArray &cid, const QByteArray &mid, qint64 size,
                           const QString &name)
{
    QSqlQuery q;
    // low is always written as 0.
    q.prepare(QStringLiteral("INSERT INTO downloads (lid, cid, mid, low, size, name) VALUES (?, ?, ?, 0, ?, ?)"));
    q.addBindValue(lid);
    q.addBindValue(cid);
    q.addBindValue(mid);
    q.addBindValue(size);
    q.addBindValue(name);
    return q.exec();
}
