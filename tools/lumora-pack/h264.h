#pragma once
// The little H.264 bitstream work the packer needs: the container stores length-prefixed NAL units
// with an avcC configuration, as MP4 does.
#include <QByteArray>

namespace h264 {

bool IsAvcC(const QByteArray &config);
// NAL length field size of an avcC configuration (4 when unknown).
int LengthSize(const QByteArray &avcC);
// Does a length-prefixed packet hold an IDR slice?
bool HasIdr(const QByteArray &packet, int lengthSize);
// Start-code separated NAL units to 4-byte length prefixes.
QByteArray ToLengthPrefixed(const uint8_t *data, int size);
// An avcC record from start-code separated SPS and PPS; empty when there is no SPS.
QByteArray MakeAvcC(const uint8_t *data, int size);

}  // namespace h264
