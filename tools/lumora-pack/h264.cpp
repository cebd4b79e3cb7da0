/*
 * Converts H.264 between the two packagings the packer meets. Encoder output with start codes
 * becomes NAL units, each behind a four-byte big-endian length. An avcC record is built from the
 * SPS and PPS found in that output. SplitAnnexB is the scanner both converters run first, while
 * HasIdr walks the length-prefixed form, with the field width LengthSize reads from an avcC.
 */
#include "h264.h"

#include <vector>

namespace h264 {
namespace {

struct Nal { const uint8_t *data; int size; };

// Scans for 00 00 01, and each unit runs from after one start code to the next. Trailing zeros are
// trimmed so that a four-byte start code 00 00 00 01 leaves no zero on the previous unit. Bytes
// before the first start code are dropped, and input without a start code gives an empty list.
std::vector<Nal> SplitAnnexB(const uint8_t *p, int size)
{
    std::vector<Nal> out;
    int i = 0, start = -1;
    while (i + 2 < size) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            if (start >= 0) {
                int end = i;
                while (end > start && p[end - 1] == 0)  // zero byte of a four-byte start code
                    --end;
                out.push_back({p + start, end - start});
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // The last unit runs to the end of the buffer; a start code at the very end adds no unit.
    if (start >= 0 && start < size)
        out.push_back({p + start, size - start});
    return out;
}

}  // namespace

bool IsAvcC(const QByteArray &config) { return config.size() >= 7 && quint8(config[0]) == 1; }

// The low two bits of byte 4 hold the length size minus one, so 0xff gives 4 and 0xfc gives 1.
int LengthSize(const QByteArray &avcC) { return IsAvcC(avcC) ? (quint8(avcC[4]) & 3) + 1 : 4; }

bool HasIdr(const QByteArray &packet, int lengthSize)
{
    const auto *p = reinterpret_cast<const uint8_t *>(packet.constData());
    const qint64 size = packet.size();
    qint64 i = 0;
    // Each step reads a lengthSize-byte big-endian length and checks the unit's first byte, where
    // type 5 is an IDR slice. A zero length or one running past the end returns false.
    while (i + lengthSize < size) {
        uint32_t length = 0;
        for (int k = 0; k < lengthSize; ++k)
            length = length << 8 | p[i + k];
        i += lengthSize;
        if (length == 0 || i + length > size)
            return false;
        if ((p[i] & 0x1f) == 5)
            return true;
        i += length;
    }
    return false;
}

QByteArray ToLengthPrefixed(const uint8_t *data, int size)
{
    QByteArray out;
    for (const Nal &n : SplitAnnexB(data, size)) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(char((n.size >> shift) & 0xff));
        out.append(reinterpret_cast<const char *>(n.data), n.size);
    }
    return out;
}

QByteArray MakeAvcC(const uint8_t *data, int size)
{
    std::vector<Nal> sps, pps;
    for (const Nal &n : SplitAnnexB(data, size)) {
        if (n.size < 1)
            continue;
        const int type = n.data[0] & 0x1f;
        if (type == 7 && n.size >= 4)
            sps.push_back(n);
        else if (type == 8)
            pps.push_back(n);
    }
    if (sps.empty())
        return {};
    QByteArray out;
    out.append(char(1));
    // The three bytes after the NAL header byte are profile, compatibility and level, hence the
    // four-byte SPS minimum above.
    out.append(char(sps[0].data[1]));  // profile
    out.append(char(sps[0].data[2]));  // compatibility
    out.append(char(sps[0].data[3]));  // level
    out.append(char(0xff));            // four-byte lengths
    // The top three bits are reserved ones and the low five hold the SPS count; each set follows
    // with a two-byte big-endian size.
    out.append(char(0xe0 | int(sps.size())));
    for (const Nal &n : sps) {
        out.append(char(n.size >> 8));
        out.append(char(n.size & 0xff));
        out.append(reinterpret_cast<const char *>(n.data), n.size);
    }
    out.append(char(pps.size()));
    for (const Nal &n : pps) {
        out.append(char(n.size >> 8));
        out.append(char(n.size & 0xff));
        out.append(reinterpret_cast<const char *>(n.data), n.size);
    }
    return out;
}

}  // namespace h264
