// lumora-play: plays a media file through the playback engine without a window.
#include "fetchplay.h"
#include "playsession.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// Reads a number option; false with a message when it is given but is no number in range.
bool NumberOption(const QCommandLineParser &parser, const QString &name, double low, double high, double *value)
{
    // An option that is not given leaves *value unchanged, so the caller's default stands.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const double v = parser.value(name).toDouble(&ok);
    // The bounds are inclusive: --rate 4 passes and --rate 4.5 fails.
    if (!ok || v < low || v > high) {
        std::fprintf(stderr, "lumora-play: --%s must be a number from %g to %g\n", qUtf8Printable(name), low, high);
        return false;
    }
    *value = v;
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a media file through the playback engine."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE.nolt"), QStringLiteral("the media file"));
    parser.addOptions({
        {QStringLiteral("rate"), QStringLiteral("playback rate, 0.5 to 4"), QStringLiteral("R")},
        {QStringLiteral("gain"), QStringLiteral("volume factor, 0 to 1"), QStringLiteral("G")},
        {QStringLiteral("seek"), QStringLiteral("seek to this second once started"), QStringLiteral("S")},
        {QStringLiteral("seconds"), QStringLiteral("stop after this many seconds of media"), QStringLiteral("N")},
        {QStringLiteral("fast"), QStringLiteral("take audio at once instead of playing it (measurements)")},
        {QStringLiteral("surface"), QStringLiteral("the video area, e.g. 960x540"), QStringLiteral("WxH")},
    });
    fetchplay::AddOptions(parser);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qUtf8Printable(parser.helpText()));
        // Exit code 2 marks a usage error and 1 a file that cannot be started; otherwise the
        // session's code is returned.
        return 2;
    }
    PlaySession::Options options;
    options.file = parser.positionalArguments().first();
    // -1 means not given. It survives the int casts below, while fractions are truncated, so
    // --seek 12.9 becomes 12.
    double seek = -1, seconds = -1;
    if (!NumberOption(parser, QStringLiteral("rate"), 0.5, 4, &options.rate) ||
        !NumberOption(parser, QStringLiteral("gain"), 0, 1, &options.gain) ||
        !NumberOption(parser, QStringLiteral("seek"), 0, 1e7, &seek) ||
        !NumberOption(parser, QStringLiteral("seconds"), 0, 1e7, &seconds))
        return 2;
    options.seek = int(seek);
    options.seconds = int(seconds);
    options.fast = parser.isSet(QStringLiteral("fast"));
    if (parser.isSet(QStringLiteral("surface"))) {
        // "960x540" splits into two parts. Any other shape, such as "960x" with its empty second
        // part, leaves a flag false and fails.
        const QStringList parts = parser.value(QStringLiteral("surface")).split(QLatin1Char('x'));
        bool okW = false, okH = false;
        options.width = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
        options.height = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
        if (!okW || !okH || options.width < 1 || options.height < 1 || options.width > 16384 ||
            options.height > 16384) {
            std::fprintf(stderr, "lumora-play: --surface must be WxH\n");
            return 2;
        }
    }
    QString optionError;
    // With no delivery option, Read leaves options.fetch inactive and the session plays the local
    // file.
    if (!fetchplay::Read(parser, &options.fetch, &optionError)) {
        std::fprintf(stderr, "lumora-play: %s\n", qUtf8Printable(optionError));
        return 2;
    }

    PlaySession session(options);
    int exitCode = 0;
    // exitCode is captured by reference and returned after exec ends.
    QObject::connect(&session, &PlaySession::Finished, &app, [&](int code) {
        exitCode = code;
        app.quit();
    });
    QString error;
    if (!session.Begin(&error)) {
        std::fprintf(stderr, "lumora-play: %s\n", qUtf8Printable(error));
        return 1;
    }
    // The event loop runs until Finished calls quit.
    app.exec();
    return exitCode;
}
