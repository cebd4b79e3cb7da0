/*
 * Reads big-endian integers and byte runs from one request body by moving a cursor forward. Every
 * typed read goes through Unsigned, and the first short read marks the reader as failed and moves
 * the cursor to the end.
 */
#include "requestreader.h"

#include <utility>

RequestReader::RequestReader(QByteArray body)
    : body_(std::move(body))
{
}

quint64 RequestReader::Unsigned(int count)
{
    if (Remaining() < count) {
        failed_ = true;
        // Moving the cursor to the end makes every later read fail too, so reads after a failure
        // never pick up misaligned bytes.
        position_ = body_.size();
        return 0;
    }
    quint64 value = 0;
    // Each byte shifts in below the earlier ones; for example, bytes 01 02 read by U16 give
    // 0x0102, which is 258.
    for (int i = 0; i < count; ++i)
        value = (value << 8) | static_cast<quint8>(body_.at(position_++));
    return value;
}

quint8 RequestReader::Byte()
{
    return static_cast<quint8>(Unsigned(1));
}

quint16 RequestReader::U16()
{
    return static_cast<quint16>(Unsigned(2));
}

quint32 RequestReader::U32()
{
    return static_cast<quint32>(Unsigned(4));
}

qint64 RequestReader::I64()
{
    return static_cast<qint64>(Unsigned(8));
}

QByteArray RequestReader::Bytes(int count)
{
    if (count < 0 || Remaining() < count) {
        failed_ = true;
        position_ = body_.size();
        // A short read still returns count zero bytes (none when count is negative), so callers
        // get the length they asked for.
        return QByteArray(qMax(count, 0), '\0');
    }
    const QByteArray part = body_.mid(position_, count);
    position_ += count;
    return part;
}
