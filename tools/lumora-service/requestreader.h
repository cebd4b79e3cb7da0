#pragma once
// Big-endian cursor over one request body. Reading past the end yields zeros and sets a failure flag,
// so a parser can read a whole layout and test once. Owned by the request thread that made it.

#include <QByteArray>

class RequestReader {
public:
    explicit RequestReader(QByteArray body);

    quint8 Byte();
    quint16 U16();
    quint32 U32();
    qint64 I64();
    QByteArray Bytes(int count);

    int Remaining() const { return body_.size() - position_; }
    int Position() const { return position_; }
    bool Failed() const { return failed_; }

private:
    quint64 Unsigned(int count);

    QByteArray body_;
    int position_ = 0;
    bool failed_ = false;
};
