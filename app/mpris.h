#pragma once
// The player's presence on a Linux desktop's session bus (MPRIS2): the sound applet, the media keys and
// any other media controller see what plays (title, course, picture, state, position, rate, volume) and
// drive the player through the window's own operations, so every rule of the window (the exam guard,
// the prerequisite gate, the rate notice) still holds. Registered as
// "org.mpris.MediaPlayer2.lumora.instance<pid>" so that two players can live side by side.
// Without a session bus it stays silent. GUI thread only.
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

class Win;
class WContent;

class Mpris : public QObject {
    Q_OBJECT
public:
    explicit Mpris(Win *win);
    ~Mpris() override;

    bool Registered() const { return registered; }
    static QString ServiceName();
    static QString ObjectPath();
    // The track id of an item: "/org/lumora/Player/item/<24 hex>".
    static QDBusObjectPath TrackId(const WContent *item);

    // What the bus reads.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    qlonglong Position() const;  // microseconds
    double Rate() const;
    double MinimumRate() const;
    double MaximumRate() const;
    double Volume() const;
    bool CanGoNext() const { return Neighbour(1) != nullptr; }
    bool CanGoPrevious() const { return Neighbour(-1) != nullptr; }
    bool CanPlay() const;
    bool CanSeek() const { return CanPlay(); }

    // What the bus asks for.
    void SetRate(double rate);
    void SetVolume(double volume);
    void Raise();
    void Quit();
    void Next();
    void Previous();
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath &track, qlonglong position);

    // Compares every property with what the bus was told last and announces the differences.
    void Update();
    // A jump in the playing item (a seek reached the engine): the bus hears Seeked.
    void Jumped(int second);

signals:
    // Relayed to the bus by the player adaptor.
    void Seeked(qlonglong position);

private:
    // The playable (media) item `step` places after (1) or before (-1) the open item, or null.
    WContent *Neighbour(int step) const;
    int LengthSeconds() const;
    QVariantMap Snapshot() const;

    Win *win;
    bool registered = false;
    QVariantMap told;  // the player interface's properties as the bus last heard them
};
