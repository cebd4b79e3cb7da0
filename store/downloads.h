#pragma once
// The rows of "downloads", the scheduled downloader's list. GUI thread only.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace Store {
namespace Downloads {

struct Row {
    qint64 id = -1;
    QByteArray lid;
    QByteArray cid;
    QByteArray mid;
    int low = 0;  // 1 for the low-complexity variant
    qint64 size = 0;
    QString name;
};

// Every entry in table order; none when the store failed.
QVector<Row> All();
// Lists the entry (its id is ignored); the new row's id, or -1 when the store refused it (listed already).
qint64 Add(const Row &row);
bool Remove(qint64 id);
// Every entry of the package.
bool RemovePackage(const QByteArray &lid);

}  // namespace Downloads
}  // namespace Store
