/*
 * Drives one playback through the decoder and turns its signals into console lines and an exit
 * code. The constructor wires the signals and, for --fast, installs FastSink. Begin opens either
 * an item completed by a Downloader or a local file linked into the temporary folder under a
 * made-up id. OnStarted applies the seek, and OnPlaying counts seconds from where playback or the
 * seek begins. OnError, the end report or the seconds limit call Finish, which stops the decoder,
 * prints the totals and emits Finished; done keeps later signals from reporting again.
 */
#include "playsession.h"

#include "fastsink.h"
#include "player/downloader.h"
#include "player/player.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

PlaySession::PlaySession(const Options &options, QObject *parent) : QObject(parent), options(options)
{
    connect(&decoder, &Decoder::Started, this, &PlaySession::OnStarted);
    connect(&decoder, &Decoder::Playing, this, &PlaySession::OnPlaying);
    // This connection is direct, so it runs in the emitting thread at the end report (-2);
    // endTaken keeps only the first count taken.
    connect(
        &decoder, &Decoder::Playing, this,
        [this](int second) {
            if (second != -2 || endTaken)
                return;
            droppedAtEnd = decoder.framesDropped.load();
            endTaken = true;
        },
        Qt::DirectConnection);
    connect(&decoder, &Decoder::Error, this, &PlaySession::OnError);
    // There is no window, so each frame Paint delivers is freed here.
    connect(&decoder, &Decoder::Paint, this, [](AVFrame *frame) { av_frame_free(&frame); });
    connect(&decoder, &Decoder::NoSound, this, [] {
        std::fprintf(stderr, "lumora-play: no sound output, playing without sound\n");
    });
    // --fast turns off dropping starved pictures.
    decoder.dropStarved = !options.fast;
    if (options.fast)
        decoder.Output().SetSinkFactory([](const QAudioDeviceInfo &, const QAudioFormat &format) {
            // FastSink's buffer defaults to a tenth of the bytes per second given here. For 44100
            // Hz stereo 16-bit, that is 176400 bytes a second and a 17640-byte buffer.
            return std::unique_ptr<AudioSink>(new FastSink(format.bytesForDuration(1000000)));
        });
}

bool PlaySession::Begin(QString *error)
{
    // With delivery options the item is played through the Downloader, and the local-file path
    // below is skipped.
    if (options.fetch.Active()) {
        MediaRef ref;
        if (!fetchplay::Prepare(decoder, options.fetch, options.file, this, &ref, &fetcher, error))
            return false;
        decoder.SetRate(options.rate);
        decoder.SetGain(options.gain);
        decoder.SetSize(options.width, options.height);
        decoder.Open(ref);
        return true;
    }
    QFile file(options.file);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(options.file, file.errorString());
        return false;
    }
    const QByteArray head = file.read(1);
    // The file must have a readable first byte and hold at least 186 bytes.
    if (head.size() != 1 || file.size() < 186) {
        *error = QStringLiteral("%1 is too short for a media file").arg(options.file);
        return false;
    }
    const int version = quint8(head[0]);
    // The container size excludes the header: a 10000-byte file of version 1 gives 9816.
    const int headerSize = version == 0 || version == 2 ? 186 : 184;
    // The decoder finds an item by its id in the course folder: link the file in under a made-up id.
    MediaRef ref;
    ref.mid = QByteArray(12, '\x4c');
    ref.size[0] = file.size() - headerSize;
    // The link is named by the id's 24 hex digits plus .nolt in the temporary folder. The decoder
    // is then pointed at that folder with an empty course path.
    const QString link = folder.filePath(QString::fromLatin1(ref.mid.toHex()) + QStringLiteral(".nolt"));
    if (!folder.isValid() || !QFile::link(QFileInfo(options.file).absoluteFilePath(), link)) {
        *error = QStringLiteral("cannot prepare a folder for %1").arg(options.file);
        return false;
    }
    decoder.SetContext(folder.path(), QString());
    decoder.SetRate(options.rate);
    decoder.SetGain(options.gain);
    decoder.SetSize(options.width, options.height);
    decoder.Open(ref);
    return true;
}

void PlaySession::OnStarted()
{
    // The seek is applied once the decoder reports Started, using SeekNearest.
    if (options.seek >= 0)
        decoder.Seek(options.seek, SeekNearest);
}

void PlaySession::OnPlaying(int second, bool seeked)
{
    if (done)
        return;
    std::printf("Playing %d%s\n", second, seeked ? " (seeked)" : "");
    std::fflush(stdout);
    // -2 marks the end of the media and ends the session with code 0. Other negative seconds are
    // printed but not counted.
    if (second == -2) {
        Finish(0);
        return;
    }
    if (second < 0)
        return;
    // With --seek 30 --seconds 5, counting starts at the first seeked report, say 30, and Finish
    // runs at 35.
    if (options.seek >= 0 && firstSecond < 0 && !seeked)
        return;  // counting starts where the seek lands
    // A later seek restarts the count from where it lands.
    if (firstSecond < 0 || seeked)
        firstSecond = second;
    if (options.seconds >= 0 && second - firstSecond >= options.seconds)
        Finish(0);
}

void PlaySession::OnError(int code, int value, const QString &message)
{
    if (done)
        return;
    std::fprintf(stderr, "lumora-play: error %d (%d)%s%s\n", code, value, message.isEmpty() ? "" : ": ",
                 qUtf8Printable(message));
    Finish(1);
}

void PlaySession::Finish(int exitCode)
{
    done = true;
    // The counters are read after the decoder stops. The dropped count is the one taken at the end
    // report when there was one.
    decoder.Stop(false);
    std::printf("frames painted: %lld\nframes dropped: %lld\naudio bytes written: %lld\n"
                "audio bytes without sound: %lld\n",
                static_cast<long long>(decoder.Output().framesPainted.load()),
                static_cast<long long>(endTaken ? droppedAtEnd.load() : decoder.framesDropped.load()),
                static_cast<long long>(decoder.Output().bytesWritten.load()),
                static_cast<long long>(decoder.Output().bytesSilent.load()));
    std::fflush(stdout);
    if (fetcher)
        fetchplay::PrintTotals(*fetcher);
    emit Finished(exitCode);
}
