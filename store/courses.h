#pragma once
// The rows of "courses" and "packages". Identifiers are the 12-byte values; documents and records stay
// the bytes the store holds (the course layer parses them). GUI thread only.
#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QVector>

namespace Store {

// Whether a row was read, is not there, or the store failed to answer.
enum class Lookup { Found, Missing, Failed };

namespace Courses {

// One tile of the course list.
struct Listed {
    QByteArray lid;
    QByteArray cid;
    QString path;
    QByteArray info;
    bool hasDocument = false;  // the row holds a document (told without reading it)
};

// Every course that has its package row, newest opening first. The error is the query's (none on success).
QSqlError List(QVector<Listed> *rows);

// What a course opens from: its row and its package's.
struct Stored {
    QByteArray info;
    QByteArray data;
    QString path;
    qint64 sync = 0;
    QByteArray account;  // packages.user
    QByteArray package;  // packages.info
};

// The row of (lid, cid) with its package; false when there is none. error is set when the query failed
// and cleared otherwise.
bool Load(const QByteArray &lid, const QByteArray &cid, Stored *row, QSqlError *error);

// The media folder and the package information of (lid, cid), for the scheduled downloader.
Lookup Folder(const QByteArray &lid, const QByteArray &cid, QString *path, QByteArray *package);

bool Exists(const QByteArray &lid, const QByteArray &cid);

// A new course row without a document (revision stamp 0); fails when the course is there. Its package
// row is the caller's (Packages::Ensure, in the same transaction).
bool Add(const QByteArray &lid, const QByteArray &cid, const QString &info, const QString &path, qint64 lastMs);

// A document from the course service with its revision stamp.
bool SetDocument(const QByteArray &lid, const QByteArray &cid, const QString &info, const QByteArray &data,
                 qint64 sync);
bool SetLastOpened(const QByteArray &lid, const QByteArray &cid, qint64 lastMs);
bool SetPath(const QByteArray &lid, const QByteArray &cid, const QString &path);

bool Remove(const QByteArray &lid, const QByteArray &cid);
// Every course of the package.
bool RemovePackage(const QByteArray &lid);

}  // namespace Courses

namespace Packages {

// The package row with only its identifier, unless there is one.
bool Ensure(const QByteArray &lid);
// A new row with its information object (fails when the row exists).
bool Add(const QByteArray &lid, const QString &info);

// The package information object; empty when there is no row or the store failed.
QByteArray Info(const QByteArray &lid);

// Stores the account record, making the row when needed; the error is that of the update.
QSqlError SetAccount(const QByteArray &lid, const QByteArray &account);
// Stores the account record and the package information together.
QSqlError SetAccountAndInfo(const QByteArray &lid, const QByteArray &account, const QString &info);

bool Remove(const QByteArray &lid);

}  // namespace Packages

}  // namespace Store
