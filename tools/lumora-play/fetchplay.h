#pragma once
// lumora-play's delivery options: play an item whose file is missing or incomplete in its folder while
// Downloader completes it from the delivery hosts, printing the fetcher's requests and progress.
#include <QString>

class Decoder;
class Downloader;
class QCommandLineParser;
class QObject;
struct MediaRef;

namespace fetchplay {

struct Settings {
    QString hosts;      // --hosts: address template, %1 = host number ("127.0.0.1:8200/h%1/")
    QString path;       // --path: lid/segment/cid, the course's path on the hosts
    qint64 size = -1;   // --size: container bytes of the variant
    int mask = 0;       // --mask: the variant's host mask
    bool Active() const { return !hosts.isEmpty(); }
};

void AddOptions(QCommandLineParser &parser);
// False with a message when the options are given but incomplete or malformed.
bool Read(const QCommandLineParser &parser, Settings *settings, QString *error);

// Installs a Downloader into the decoder (which owns it; *fetcher keeps a view for the totals), sets the
// course folder to the file's folder and fills ref from the file name (24 hex digits + ".nolt").
// Progress lines are printed on context's thread.
bool Prepare(Decoder &decoder, const Settings &settings, const QString &file, QObject *context, MediaRef *ref,
             Downloader **fetcher, QString *error);

// "bytes received: N" and "requests sent: K".
void PrintTotals(const Downloader &fetcher);

}  // namespace fetchplay
