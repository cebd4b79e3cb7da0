#pragma once
#include <QByteArray>
#include <QtGlobal>

class WMedia;

// What the decoder needs to know of a media item, copied on the GUI thread so the decoder thread
// never reads the item record itself.
struct MediaRef {
    WMedia *media = nullptr;  // handed back by Started; never dereferenced here
    QByteArray mid;           // 12 bytes
    qint64 size[2] = {0, 0};  // container length: normal, low-complexity (0 = none)
    int cdn[2] = {0, 0};      // delivery-host masks of the two variants
};
