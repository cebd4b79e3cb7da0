#pragma once
// The rows of "uploads": request bodies waiting for the course service. GUI thread only.
#include <QByteArray>
#include <QVector>

namespace Store {
namespace Uploads {

struct Row {
    qint64 id = -1;
    QByteArray body;
};

// Every waiting body in table order; none when the store failed.
QVector<Row> All();
// The new row's id, or -1 when the store refused it.
qint64 Add(const QByteArray &body);
bool Remove(qint64 id);

}  // namespace Uploads
}  // namespace Store
