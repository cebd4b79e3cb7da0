/*
 * Builds a test lecture of four solid colour bars side by side with a 440 Hz tone, encoding it
 * with ffmpeg's lavfi sources and packing it with the pack tool. It then decodes the packed file
 * through a Decoder and keeps the last frame painted. Finally it checks a picture by sampling the
 * centre of each bar. Colours is the one table both Make and ShowsBars read, so its order is the
 * bars' left-to-right order. Paint expects a file written by Make.
 */
#include "colourbars.h"

#include "player/decoder.h"
#include "tests/common/instantsink.h"
#include "tests/common/mediafixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace colourbars {

QVector<QColor> Colours()
{
    // Order matters: ShowsBars samples bar i in the i-th quarter of the width.
    return {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(128, 128, 128)};
}

bool Make(const QString &out, const QString &pixelFormat, QString *error)
{
    const QString mp4 = out + QStringLiteral(".mp4");
    QStringList inputs, labels;
    const QVector<QColor> colours = Colours();
    for (int i = 0; i < colours.size(); ++i) {
        // Each bar is kWidth/4 = 80 pixels wide and full height; name() gives "#ff0000", rewritten
        // to "0xff0000" for the lavfi colour source.
        inputs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
               << QStringLiteral("color=c=%1:s=%2x%3:r=25:d=2")
                      .arg(colours[i].name().replace(QLatin1Char('#'), QLatin1String("0x")))
                      .arg(kWidth / 4)
                      .arg(kHeight);
        // Labels such as "[0:v][1:v][2:v][3:v]" feed hstack in input order, so bar i lands in
        // quarter i.
        labels << QStringLiteral("[%1:v]").arg(i);
    }
    inputs << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
           << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=2");
    QStringList args = inputs;
    args << QStringLiteral("-filter_complex") << labels.join(QString()) + QStringLiteral("hstack=inputs=4[v]")
         << QStringLiteral("-map") << QStringLiteral("[v]") << QStringLiteral("-map") << QStringLiteral("4:a")
         << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-bf") << QStringLiteral("0")
         << QStringLiteral("-pix_fmt") << pixelFormat;
    // Any format name containing "10", such as "yuv420p10le", also selects the high10 profile.
    if (pixelFormat.contains(QLatin1String("10")))
        args << QStringLiteral("-profile:v") << QStringLiteral("high10");
    args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest") << mp4;
    if (!mediafixture::Ffmpeg(args)) {
        *error = QStringLiteral("ffmpeg could not encode the bars as %1").arg(pixelFormat);
        return false;
    }
    QByteArray err;
    if (mediafixture::RunPack({QStringLiteral("pack"), mp4, out}, nullptr, &err) != 0) {
        *error = QStringLiteral("lumora-pack pack failed: ") + QString::fromLocal8Bit(err);
        return false;
    }
    // The intermediate mp4 is removed only when packing succeeds.
    QFile::remove(mp4);
    return true;
}

av::Frame Paint(const QString &noltPath)
{
    const QFileInfo info(noltPath);
    // The base name must be the hex of a 12-byte id; otherwise a null frame is returned before any
    // decoder is built.
    const QByteArray mid = QByteArray::fromHex(info.completeBaseName().toLatin1());
    if (mid.size() != 12)
        return nullptr;
    Decoder decoder;
    InstantSink::Install(decoder);
    av::Frame last;
    bool failed = false;
    QObject receiver;
    // Each painted frame replaces the one held before, so only the latest survives.
    QObject::connect(&decoder, &Decoder::Paint, &receiver, [&last](AVFrame *frame) { last.reset(frame); });
    QObject::connect(&decoder, &Decoder::Error, &receiver, [&failed](int, int, const QString &) { failed = true; });
    decoder.SetSize(kWidth, kHeight);
    decoder.SetContext(info.absolutePath(), QString());
    MediaRef ref;
    ref.mid = mid;
    ref.size[0] = info.size() - 184;
    decoder.Open(ref);
    // Events are pumped in 50 ms slices for up to 20 s, until a frame or an error arrives.
    const QDeadlineTimer deadline(20000);
    while (!last && !failed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    decoder.Stop(true);
    QCoreApplication::processEvents();  // frames still queued are freed by the receiver
    return last;
}

bool ShowsBars(const QImage &picture, int tolerance, QString *why)
{
    const QVector<QColor> colours = Colours();
    for (int i = 0; i < colours.size(); ++i) {
        // The sample is at x = width·(2i+1)/8, the middle of quarter i; at 320 wide that gives 40,
        // 120, 200 and 280.
        const QPoint at(picture.width() * (2 * i + 1) / 8, picture.height() / 2);
        const QColor got = picture.pixelColor(at);
        const QColor want = colours[i];
        // A channel off by more than tolerance fails the check, and only the first bad bar is
        // reported.
        if (std::abs(got.red() - want.red()) > tolerance || std::abs(got.green() - want.green()) > tolerance ||
            std::abs(got.blue() - want.blue()) > tolerance) {
            *why = QStringLiteral("bar %1 at (%2, %3) is %4, expected %5")
                       .arg(i)
                       .arg(at.x())
                       .arg(at.y())
                       .arg(got.name(), want.name());
            return false;
        }
    }
    return true;
}

}  // namespace colourbars
