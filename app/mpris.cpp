/*
 * Puts the window on the D-Bus session bus as an MPRIS2 player. Two adaptors, MprisRoot and
 * MprisPlayer, are children of the Mpris object. They forward each property read and method call
 * to Mpris, which reads state from the window, its engine and its footer, and acts through the
 * window's own operations. Registration happens only when a session bus is connected. Update
 * compares a fresh Snapshot with `told`, the state last sent, and emits PropertiesChanged for the
 * differences only. Jumped turns engine seeks into the Seeked signal, in microseconds.
 */
#include "app/mpris.h"

#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/wcontent.h"
#include "course/wmedia.h"
#include "player/decoder.h"
#include "player/wfoot.h"
#include "player/wmain.h"
#include "player/wrate.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace {

// The interface named in PropertiesChanged; it must match the D-Bus Interface class info of
// MprisPlayer, or clients would ignore the changes.
const char *const playerInterface = "org.mpris.MediaPlayer2.Player";
// MPRIS counts time in microseconds, while the engine and the items count whole seconds; every
// conversion multiplies or divides by this.
constexpr qlonglong microseconds = 1000000;

// QVariant cannot compare D-Bus object paths, so metadata is compared by value here.
bool Same(const QVariant &a, const QVariant &b)
{
    // Values of different types never match, so the path and map branches below can read both
    // sides with the same type.
    if (a.userType() != b.userType())
        return false;
    if (a.userType() == qMetaTypeId<QDBusObjectPath>())
        return a.value<QDBusObjectPath>().path() == b.value<QDBusObjectPath>().path();
    // Maps recurse so that Metadata, which holds a track id path, compares by value. QVariantMap
    // keys come sorted, so equal key lists mean equal key sets and y.value never misses.
    if (a.userType() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!Same(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    // Every other type falls back to QVariant's own equality.
    return a == b;
}

// Adaptor for the root MPRIS2 interface, exported with its parent at ObjectPath; only Raise and
// Quit reach Mpris, and every property is a constant.
class MprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit MprisRoot(Mpris *presence) : QDBusAbstractAdaptor(presence), presence(presence) {}
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return QCoreApplication::applicationName(); }
    QString DesktopEntry() const { return QStringLiteral("lumora"); }
    // Course media plays from the course's own files only; nothing is opened by address.
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }
public slots:
    void Raise() { presence->Raise(); }
    void Quit() { presence->Quit(); }

private:
    Mpris *presence;
};

// Adaptor for the player interface. Each getter reads Mpris at call time, so the bus always gets
// current values. CanPause shares CanPlay's reader, and CanControl is fixed at true.
class MprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(double MinimumRate READ MinimumRate)
    Q_PROPERTY(double MaximumRate READ MaximumRate)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPlay)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
public:
    explicit MprisPlayer(Mpris *presence) : QDBusAbstractAdaptor(presence), presence(presence)
    {
        // Relays Mpris::Seeked through the adaptor's own Seeked signal, which the adaptor puts on
        // the bus for this interface.
        connect(presence, &Mpris::Seeked, this, &MprisPlayer::Seeked);
    }
    QString PlaybackStatus() const { return presence->PlaybackStatus(); }
    double Rate() const { return presence->Rate(); }
    void SetRate(double rate) { presence->SetRate(rate); }
    QVariantMap Metadata() const { return presence->Metadata(); }
    double Volume() const { return presence->Volume(); }
    void SetVolume(double volume) { presence->SetVolume(volume); }
    qlonglong Position() const { return presence->Position(); }
    double MinimumRate() const { return presence->MinimumRate(); }
    double MaximumRate() const { return presence->MaximumRate(); }
    bool CanGoNext() const { return presence->CanGoNext(); }
    bool CanGoPrevious() const { return presence->CanGoPrevious(); }
    bool CanPlay() const { return presence->CanPlay(); }
    bool CanSeek() const { return presence->CanSeek(); }
    bool CanControl() const { return true; }
public slots:
    void Next() { presence->Next(); }
    void Previous() { presence->Previous(); }
    void Pause() { presence->Pause(); }
    void PlayPause() { presence->PlayPause(); }
    void Stop() { presence->Stop(); }
    void Play() { presence->Play(); }
    void Seek(qlonglong Offset) { presence->Seek(Offset); }
    void SetPosition(const QDBusObjectPath &TrackId, qlonglong Position) { presence->SetPosition(TrackId, Position); }
    // Any address is accepted and ignored, in line with the empty scheme and MIME lists.
    void OpenUri(const QString &) {}
signals:
    void Seeked(qlonglong Position);

private:
    Mpris *presence;
};

}  // namespace

// A missing bus or a failed object registration returns early, leaving registered false, so
// Update, Jumped and the destructor do nothing. registered reflects only whether the service name
// was taken.
Mpris::Mpris(Win *window) : QObject(window), win(window)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // The adaptors must exist before registerObject so that its default adaptor export picks them
    // up.
    new MprisRoot(this);
    new MprisPlayer(this);
    if (!bus.registerObject(ObjectPath(), this))
        return;
    registered = bus.registerService(ServiceName());
    // Seeding told with the current state makes the first Update announce only real changes.
    told = Snapshot();
    // Window state, rate and gain changes all funnel into Update, which sends only what differs.
    connect(win, &Win::StateChanged, this, &Mpris::Update);
    connect(win, &Win::Jumped, this, &Mpris::Jumped);
    WFoot *foot = win->Main()->Foot();
    connect(foot, &WFoot::RateChanged, this, &Mpris::Update);
    connect(foot, &WFoot::GainChanged, this, &Mpris::Update);
}

Mpris::~Mpris()
{
    if (!registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(ObjectPath());
    bus.unregisterService(ServiceName());
}

QString Mpris::ServiceName()
{
    // The pid keeps the name unique per process, e.g. "...lumora.instance4321" for pid 4321.
    return QStringLiteral("org.mpris.MediaPlayer2.lumora.instance%1").arg(QCoreApplication::applicationPid());
}

QString Mpris::ObjectPath()
{
    return QStringLiteral("/org/mpris/MediaPlayer2");
}

QDBusObjectPath Mpris::TrackId(const WContent *item)
{
    if (!item)
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    // An entry without a usable `_id` still needs a valid path: one invalid path would make every message
    // that carries the metadata fail, state changes included.
    const QString hex = item->IdHex();
    // An item whose IdHex is empty gets ".../item/none"; a null item gets the MPRIS NoTrack path.
    return QDBusObjectPath(QStringLiteral("/org/lumora/Player/item/") + (hex.isEmpty() ? QStringLiteral("none") : hex));
}

namespace {

// The open item when it is a lecture, else null.
WMedia *OpenMedia(const Win *win)
{
    WContent *item = win->CurrentItem();
    // The static_cast relies on kind Media meaning the item is a WMedia.
    return item && item->kind == ItemKind::Media ? static_cast<WMedia *>(item) : nullptr;
}

}  // namespace

QString Mpris::PlaybackStatus() const
{
    // With no lecture open the status is Stopped, whatever the engine holds.
    if (!OpenMedia(win))
        return QStringLiteral("Stopped");
    return win->Playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

int Mpris::LengthSeconds() const
{
    WMedia *media = OpenMedia(win);
    // A negative duration clamps to 0, which Metadata treats as having no length.
    return media ? std::max(0, media->duration) : 0;
}

QVariantMap Mpris::Metadata() const
{
    WMedia *media = OpenMedia(win);
    // An empty map tells clients that the metadata is cleared.
    if (!media)
        return {};
    QVariantMap data;
    data.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(TrackId(media)));
    data.insert(QStringLiteral("xesam:title"), media->name);
    data.insert(QStringLiteral("xesam:album"), win->CourseName());
    // A 90-second lecture reports mpris:length 90000000.
    if (LengthSeconds() > 0)
        data.insert(QStringLiteral("mpris:length"), qlonglong(LengthSeconds()) * microseconds);
    // The lecture's own picture when it has one on disk, else the course's.
    for (const QString &picture : {media->PicturePath(), win->CoursePicture()}) {
        if (!picture.isEmpty() && QFileInfo(picture).isFile()) {
            data.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(picture).toString());
            break;
        }
    }
    return data;
}

qlonglong Mpris::Position() const
{
    if (!OpenMedia(win) || !win->Engine())
        return 0;
    // The position has whole-second precision: lastSecond 12 gives 12000000, and a negative second
    // gives 0.
    return qlonglong(std::max(0, int(win->Engine()->lastSecond))) * microseconds;
}

double Mpris::Rate() const
{
    // Rates are footer slider steps, turned into a factor through WRate::RateOf.
    return WRate::RateOf(win->Main()->Foot()->RateStep());
}

double Mpris::MinimumRate() const
{
    return WRate::RateOf(win->Main()->Foot()->MinimumRateStep());
}

double Mpris::MaximumRate() const
{
    return WRate::RateOf(win->Main()->Foot()->MaximumRateStep());
}

double Mpris::Volume() const
{
    // Gain is read as a percentage, e.g. 75 gives 0.75, the inverse of SetVolume's scaling.
    return win->Main()->Foot()->GainValue() / 100.0;
}

bool Mpris::CanPlay() const
{
    return OpenMedia(win) != nullptr;
}

WContent *Mpris::Neighbour(int step) const
{
    WContent *current = win->CurrentItem();
    SCourse *pane = win->Side() ? win->Side()->CoursePane() : nullptr;
    // Moving needs an open item, a course pane and an open course; otherwise there is no
    // neighbour.
    if (!current || !pane || !win->CourseOpen())
        return nullptr;
    const QList<WContent *> &items = pane->Items();
    // The walk starts one step away and skips non-media items. For [lecture A, quiz, lecture B]
    // with A open and step 1, i=1 is skipped and B is returned. If the open item is not in the
    // list, indexOf gives -1: step 1 then starts at the first item, and step -1 starts at -2 and
    // finds nothing.
    for (int i = items.indexOf(current) + step; i >= 0 && i < items.size(); i += step) {
        if (items[i]->kind == ItemKind::Media)
            return items[i];
    }
    return nullptr;
}

void Mpris::SetRate(double rate)
{
    // Rate 0 means pause to MPRIS clients.
    if (rate <= 0 || !std::isfinite(rate)) {
        // Negative and non-finite rates are dropped; only exactly 0 pauses.
        if (rate == 0)
            Pause();
        return;
    }
    WFoot *foot = win->Main()->Foot();
    // Capping before the multiplication keeps a huge client value from overflowing lround's int.
    rate = std::min(rate, WRate::RateOf(foot->MaximumRateStep()));  // any double a client sends stays in range
    // Step = round(rate×10) − 5, clamped to the footer's range. For example, 1.25 gives
    // lround(12.5)=13, so step 8; 0.1 gives −4, which is then raised to the minimum step.
    foot->SetRateStep(qBound(foot->MinimumRateStep(), int(std::lround(rate * 10)) - 5, foot->MaximumRateStep()));
    Update();  // an unchanged slider still owes the caller the rate it really got
}

void Mpris::SetVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    // Out-of-range volumes are clamped rather than rejected; 0.333 becomes gain 33.
    volume = qBound(0.0, volume, 1.0);
    win->Main()->Foot()->SetGain(int(std::lround(volume * 100)));
    Update();
}

void Mpris::Raise()
{
    // showNormal first restores a minimized window; show, raise and activateWindow alone would
    // leave it minimized.
    if (win->isMinimized())
        win->showNormal();
    win->show();
    win->raise();
    win->activateWindow();
}

void Mpris::Quit()
{
    win->close();  // the window's own close: a running exam still holds it
}

void Mpris::Next()
{
    if (WContent *item = Neighbour(1))
        win->OpenItem(item);
}

void Mpris::Previous()
{
    if (WContent *item = Neighbour(-1))
        win->OpenItem(item);
}

void Mpris::Play()
{
    // The window comes forward only when SetPlaying returns true.
    if (CanPlay() && win->SetPlaying(1))
        win->activateWindow();
}

void Mpris::Pause()
{
    if (CanPlay())
        win->SetPlaying(0);
}

void Mpris::PlayPause()
{
    // As the keyboard's media key: a start brings the window forward.
    if (CanPlay() && win->SetPlaying(-1))
        win->activateWindow();
}

void Mpris::Stop()
{
    // Stop closes the lecture through the window instead of pausing it.
    if (CanPlay())
        win->CloseMedia(false, false);
}

void Mpris::Seek(qlonglong offset)
{
    if (!CanSeek())
        return;
    // Compared without adding, so that no offset a client sends can overflow.
    const qlonglong position = Position();
    // With a length of 100 s and a position of 30 s, any offset above 70000000 goes to Next
    // instead of seeking.
    if (offset > qlonglong(LengthSeconds()) * microseconds - position) {
        Next();  // MPRIS clients expect a seek past the end to move on
        return;
    }
    // An offset past the start lands at 0: from 30 s, −50000000 gives target 0.
    const qlonglong target = offset < -position ? 0 : position + offset;
    // Targets are cut to whole seconds (31500000 seeks to 31), and the sign of the offset chooses
    // the seek direction.
    win->Engine()->Seek(int(target / microseconds), offset < 0 ? SeekBackward : SeekForward);
}

void Mpris::SetPosition(const QDBusObjectPath &track, qlonglong position)
{
    // A track id must match the open lecture's. Because CanSeek needs an open lecture, the NoTrack
    // id never matches.
    if (!CanSeek() || track.path() != TrackId(OpenMedia(win)).path())
        return;  // a position meant for another lecture
    // Positions outside 0..length are ignored; exactly the length is still accepted.
    if (position < 0 || position > qlonglong(LengthSeconds()) * microseconds)
        return;
    win->Engine()->Seek(int(position / microseconds), SeekNearest);
}

// CanPause mirrors CanPlay here too, matching the adaptor, so the two never diverge on the bus.
QVariantMap Mpris::Snapshot() const
{
    return {{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
            {QStringLiteral("Metadata"), Metadata()},
            {QStringLiteral("Rate"), Rate()},
            {QStringLiteral("MinimumRate"), MinimumRate()},
            {QStringLiteral("MaximumRate"), MaximumRate()},
            {QStringLiteral("Volume"), Volume()},
            {QStringLiteral("CanGoNext"), CanGoNext()},
            {QStringLiteral("CanGoPrevious"), CanGoPrevious()},
            {QStringLiteral("CanPlay"), CanPlay()},
            {QStringLiteral("CanPause"), CanPlay()},
            {QStringLiteral("CanSeek"), CanSeek()}};
}

void Mpris::Update()
{
    if (!registered)
        return;
    // Position is left out: it changes all the time, and the bus hears of jumps through Seeked.
    const QVariantMap now = Snapshot();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (!Same(it.value(), told.value(it.key())))
            changed.insert(it.key(), it.value());
    // told is updated before the empty check, so it always holds the latest state.
    told = now;
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(ObjectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The PropertiesChanged arguments are the interface, the changed values inline, and an empty
    // invalidated list.
    signal << QString::fromLatin1(playerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

void Mpris::Jumped(int second)
{
    // Negative seconds clamp to 0; second 45 becomes 45000000.
    if (registered)
        emit Seeked(qlonglong(std::max(0, second)) * microseconds);
}

#include "mpris.moc"
