// The request builders on arbitrary ids, stamps and payloads: the course request and the report body
// keep their layout (type, version, client block, ids, then the rest) and the course request's CRC-32
// covers exactly what precedes it. A stored report is byte for byte the body that was built.
#include "base/service.h"
#include "course/refresh.h"
#include "exam/uploadqueue.h"
#include "fuzz/fuzzsupport.h"
#include "store/uploads.h"

#include <QNetworkAccessManager>
#include <QtEndian>

namespace {
QNetworkAccessManager *network = nullptr;
UploadQueue *queue = nullptr;
QByteArray client;

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::Start(argc, argv, false);
    if (!Fuzz::OpenStore())
        abort();
    network = new QNetworkAccessManager;
    queue = new UploadQueue(network, nullptr);
    client = Service::ClientBlock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int kind = int(Fuzz::Take(data, size, 1) % 2) - 2;  // -1 viewing, -2 exam result
    const qint64 sync = qint64(uint64_t(Fuzz::Take(data, size, 4)) << 32 | Fuzz::Take(data, size, 4));
    const int lidSize = int(Fuzz::Take(data, size, 1) % 16), cidSize = int(Fuzz::Take(data, size, 1) % 16);
    const auto part = [&](int n) {
        n = int(std::min(size, size_t(n)));
        const QByteArray bytes(reinterpret_cast<const char *>(data), n);
        data += n;
        size -= size_t(n);
        return bytes;
    };
    const QByteArray lid = part(lidSize), cid = part(cidSize);
    const QByteArray payload = part(int(size));

    const QByteArray request = Refresh::CourseRequest(lid, cid, sync);
    const QByteArray head = QByteArray(1, char(11)) + char(1) + client + lid + cid;
    Check(request.size() == head.size() + 12 && request.startsWith(head));
    Check(qFromBigEndian<qint64>(request.constData() + head.size()) == sync);
    Check(qFromBigEndian<quint32>(request.constData() + request.size() - 4) ==
          Refresh::Crc32(request.left(request.size() - 4)));

    const QByteArray body = UploadQueue::Body(kind, lid, cid, payload);
    Check(body == QByteArray(1, char(109 - kind)) + char(1) + client + lid + cid + payload);

    // Stored for the next start: the row holds exactly that body.
    for (const Store::Uploads::Row &row : Store::Uploads::All())
        Store::Uploads::Remove(row.id);
    queue->Upload(kind, payload, true, lid, cid);
    const QVector<Store::Uploads::Row> rows = Store::Uploads::All();
    Check(rows.size() == 1 && rows[0].body == body);
    return 0;
}
