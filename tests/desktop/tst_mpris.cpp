// The player's MPRIS2 presence, on a private session bus, while a real lecture plays through the
// PulseAudio null sink: a client on its own bus connection reads what plays, hears the changes (pause,
// seek, volume, rate, the next lecture) and drives the player (pause and play, seek, next and previous,
// raise, quit).
#include "app/mpris.h"
#include "app/win.h"
#include "app/wside.h"
#include "course/scourse.h"
#include "course/wexam.h"
#include "course/wmedia.h"
#include "exam/mexam.h"
#include "player/decoder.h"
#include "player/wfoot.h"
#include "player/wgain.h"
#include "player/wmain.h"
#include "player/wrate.h"
#include "store/settings.h"
#include "tests/common/coursefixture.h"
#include "tests/common/mediafixture.h"
#include "tests/common/serviceprocess.h"
#include "tests/common/tempstore.h"
#include "tests/common/winsteps.h"
#include "widgets/wdialog.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <limits>

namespace {

// Twelve-byte package and course ids given in hex; the same pair is stored in the test store and
// then opened, so the player's course and the served course match.
const QByteArray kLid = QByteArray::fromHex("e5e5e5e5e5e5e5e5e5e5e5e5");
const QByteArray kCid = QByteArray::fromHex("f6f6f6f6f6f6f6f6f6f6f6f6");
// Item ids of the course document, in course order: lecture, reading page, lecture, exam. Each
// lecture file is named after its id, and each track id path ends with it.
const QString kFirst = QStringLiteral("7a7a7a7a7a7a7a7a7a7a7a01");
const QString kPage = QStringLiteral("7a7a7a7a7a7a7a7a7a7a7a02");
const QString kSecond = QStringLiteral("7a7a7a7a7a7a7a7a7a7a7a03");
const QString kExam = QStringLiteral("7a7a7a7a7a7a7a7a7a7a7a04");
// Length of the generated lecture. It is written into the document as 14000 ms and expected back
// on the bus as mpris:length 14000000 µs.
constexpr int kSeconds = 14;
// Standard MPRIS2 root and player interface names and the single object path every call and signal
// uses.
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// Collects what the player announces on the bus.
class Listener : public QObject {
    Q_OBJECT
public:
    // Every PropertiesChanged of the player interface, oldest first; each entry holds only the
    // properties that one signal carried.
    QList<QVariantMap> changes;  // PropertiesChanged of the player interface
    // Positions in microseconds from each Seeked signal, in arrival order.
    QList<qlonglong> seeks;

    // The last announced value of a property, invalid when none was announced.
    QVariant Last(const QString &name) const
    {
        // Scans from the newest signal back, so a property announced several times yields its
        // latest value, e.g. Paused after Playing gives Paused.
        for (int i = changes.size() - 1; i >= 0; --i)
            if (changes[i].contains(name))
                return changes[i].value(name);
        // An invalid variant, so toString() gives an empty string and toBool() false, and a QTRY
        // comparison keeps waiting.
        return {};
    }

public slots:
    // Matches PropertiesChanged (interface, changed map, invalidated names); the invalidated names
    // are ignored and changes of the root interface are dropped.
    void Changed(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == kPlayer)
            changes << changed;
    }
    // Connected to the player's Seeked signal; the position arrives as a signed 64-bit count of
    // microseconds.
    void Seeked(qlonglong position) { seeks << position; }
};

// A course service that has nothing new for the course and holds picture requests until Release: the
// player's pictures arrive while a lecture already plays.
class HeldPictures : public QObject {
    Q_OBJECT
public:
    // Each accepted socket is parented to this service, so it lives as long as the service does,
    // and its reads are gathered by Read.
    explicit HeldPictures(const QByteArray &picture) : picture(picture)
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so all of them
            // are taken in the loop.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            }
        });
    }
    // Loopback only, on a port the system picks; Address reads that port back, so call it only
    // after Listen succeeded.
    bool Listen() { return server.listen(QHostAddress::LocalHost); }
    // Base address with a trailing slash; the player appends paths such as /img/... to it.
    QByteArray Address() const { return "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/"; }
    // Number of picture requests held so far, counting sockets that may already be gone.
    int Held() const { return int(held.size()); }
    // After this, picture requests are answered at once. Held ones get the picture now, and
    // QPointer skips sockets deleted in the meantime.
    void Release()
    {
        released = true;
        for (const QPointer<QTcpSocket> &socket : qAsConst(held))
            if (socket)
                Answer(socket, picture);
        held.clear();
    }

private:
    // Gathers a request across reads until it is complete. Example: if the header ends at index
    // 100 with Content-Length 20, it waits until 124 bytes are in.
    void Read(QTcpSocket *socket)
    {
        // The reference creates the per-socket buffer on the first read and keeps appending to it
        // on later reads.
        QByteArray &request = pending[socket];
        request += socket->readAll();
        const int end = request.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QRegularExpressionMatch length =
            QRegularExpression("(?i)content-length: *(\\d+)").match(QString::fromLatin1(request.left(end)));
        // Without a Content-Length header, the header alone counts as the whole request.
        if (length.hasMatch() && request.size() < end + 4 + length.captured(1).toInt())
            return;
        // The second space-separated word of the request line is the path, e.g. "GET
        // /img/cover.png HTTP/1.1" gives /img/cover.png.
        const bool isPicture = request.split(' ').value(1).startsWith("/img/");
        pending.remove(socket);
        // Pictures wait until Release. Any other request gets an empty 200 answer, which is how
        // this service has nothing new for the course.
        if (isPicture && !released)
            held << socket;
        else
            Answer(socket, isPicture ? picture : QByteArray());
    }
    // Answers with an exact Content-Length and Connection: close, then disconnects;
    // disconnectFromHost first writes out any pending data.
    static void Answer(QTcpSocket *socket, const QByteArray &body)
    {
        socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    // Fields: the listener; the picture bytes served for /img/ paths; whether Release was called;
    // the sockets whose picture requests wait; and the partial requests, keyed by socket.
    QTcpServer server;
    QByteArray picture;
    bool released = false;
    QList<QPointer<QTcpSocket>> held;
    QHash<QTcpSocket *, QByteArray> pending;
};

// A D-Bus a{sv} read from a reply or signal arrives as a QDBusArgument and must be demarshalled.
// Anything else goes through toMap(), so an invalid variant gives an empty map.
QVariantMap AsMap(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

}  // namespace

// Each lecture test opens its own TempStore and Win, then sets service from Mpris::ServiceName()
// before calling the player.
class TestMpris : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the lecture generated once in initTestCase; the tests copy it into their course
    // folders.
    QString lecture;
    // Starts as a placeholder, then is replaced in initTestCase by a separate connection named
    // "client", so calls reach the player from another bus peer.
    QDBusConnection client{QStringLiteral("none")};
    // Bus name of the player under test, set by each test after its window exists.
    QString service;

    // Calls the player from the client connection; the window's event loop keeps running meanwhile.
    QDBusMessage Call(const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        // Sends asynchronously with a 10 s D-Bus timeout and polls with qWait, so the player,
        // living on this same thread, can answer; the 15 s loop limit normally outlasts that
        // timeout.
        QDBusMessage message = QDBusMessage::createMethodCall(service, kPath, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message, 10000);
        QElapsedTimer clock;
        clock.start();
        while (!pending.isFinished() && clock.elapsed() < 15000)
            QTest::qWait(5);
        return pending.reply();
    }
    // Properties.Get returns its value wrapped in a D-Bus variant. An error reply or an empty
    // reply gives an invalid variant, so the caller's comparison fails instead of crashing.
    QVariant Get(const QString &interface, const QString &name)
    {
        const QDBusMessage reply =
            Call("org.freedesktop.DBus.Properties", "Get", {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    // Properties.Set takes its value as a D-Bus variant. True only means a normal reply came; the
    // tests read the player's controls to see what was applied.
    bool Set(const QString &name, const QVariant &value)
    {
        return Call("org.freedesktop.DBus.Properties", "Set", {kPlayer, name, QVariant::fromValue(QDBusVariant(value))})
                   .type() == QDBusMessage::ReplyMessage;
    }

    // Writes the service's copy of the course: a cover picture and four items, with containerSize
    // as the first size entry of each lecture.
    void WriteServiceFolder(const QString &folder, qint64 containerSize)
    {
        QVERIFY(coursefixture::WritePicture(folder + "/data/cover.png", 64, QColor("#00736d")));
        // Lecture entries share everything but id and name; time is in milliseconds, 14 × 1000 =
        // 14000.
        auto video = [containerSize](const QString &id, const QString &name) {
            return QJsonObject{{"_id", id},          {"type", "vid"},
                               {"name", name},       {"stat", 1},
                               {"time", kSeconds * 1000}, {"size", QJsonArray{containerSize, 0}},
                               {"cdn", QJsonArray{1, 0}}};
        };
        // The reading page sits between the lectures so Next must skip it, and the exam comes last
        // so CanGoPrevious is true while it is open.
        const QJsonArray data{video(kFirst, "Lesson one"),
                              QJsonObject{{"_id", kPage}, {"type", "txt"}, {"name", "Reading"}, {"stat", 1},
                                          {"text", "<p>Between the lessons</p>"}},
                              video(kSecond, "Lesson two"),
                              QJsonObject{{"_id", kExam}, {"type", "exm"}, {"name", "Check"}, {"stat", 1},
                                          {"items", QJsonArray{QJsonObject{{"_id", "7a7a7a7a7a7a7a7a7a7a7b01"},
                                                                           {"desc", "Ready?"},
                                                                           {"opts", QJsonArray{"yes", "no"}}}}},
                                          {"exam", QJsonObject{{"time", 0}, {"mark", 0}}}}};
        QVERIFY(coursefixture::WriteServedCourse(folder, kLid, kCid, 7000,
                                                 QJsonObject{{"name", "Bus Course"}, {"img", "cover.png"}}, data));
    }

private slots:
    // Needs a private session bus, takes a second connection for the client, and generates one 14
    // s, 320x180 lecture shared by the tests.
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "runs under dbus-run-session");
        // A named connection of its own, so messages really travel over the bus rather than
        // staying inside the player's own connection.
        client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
        QVERIFY(client.isConnected());
        lecture = dir.filePath("lecture.nolt");
        QVERIFY(mediafixture::Lecture(lecture, kSeconds, "320x180"));
    }

    // Drops the named client connection taken in initTestCase.
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    // Track ids are object paths whatever `_id` a course document holds; an invalid one would make every
    // message carrying the metadata fail.
    void trackIdOfAnyItem_data()
    {
        // Each row gives an item's _id value and the track id path expected for it.
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("identifier") << QJsonValue(kFirst) << "/org/lumora/Player/item/" + kFirst;
        // A missing, empty or unsuitable id falls back to the same path ending in "none".
        QTest::newRow("missing") << QJsonValue() << "/org/lumora/Player/item/none";
        QTest::newRow("empty") << QJsonValue("") << "/org/lumora/Player/item/none";
        // Slashes and dots are not allowed inside an object path element, so this id must not be
        // copied into the path.
        QTest::newRow("no hex digits") << QJsonValue("zz/..") << "/org/lumora/Player/item/none";
        QTest::newRow("a number") << QJsonValue(12) << "/org/lumora/Player/item/none";
    }
    // Builds an exam item with the row's _id, checks its track id, and checks that the path obeys
    // the object path grammar.
    void trackIdOfAnyItem()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, path);
        QJsonObject entry{{"type", "exm"}, {"name", "Check"}, {"stat", 1}, {"items", QJsonArray{}}};
        // Undefined and null are not inserted, so the "missing" row really has no _id key.
        if (!id.isUndefined() && !id.isNull())
            entry.insert("_id", id);
        const WExam item(nullptr, entry, 1, QJsonArray{});
        const QDBusObjectPath track = Mpris::TrackId(&item);
        QCOMPARE(track.path(), path);
        // D-Bus object path grammar: a leading slash, elements of [A-Za-z0-9_], single slashes
        // between them and no trailing slash.
        const QRegularExpression objectPath("^/[A-Za-z0-9_]+(/[A-Za-z0-9_]+)*$");
        QVERIFY2(objectPath.match(track.path()).hasMatch(), qPrintable(track.path()));
        // With no item, the track id is the standard MPRIS NoTrack path.
        QCOMPARE(Mpris::TrackId(nullptr).path(), QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    }

    // The course's picture arrives after its lecture started (the first opening of a course): the bus
    // hears of the picture then, not only at the next pause.
    void pictureArrivingLater()
    {
        TempStore store;
        QVERIFY(store.Open());
        gSettings->pratea = true;
        gSettings->vgpu = false;
        // A 32x32 PNG built in memory; the held service serves these bytes for every picture
        // request.
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        QImage cover(32, 32, QImage::Format_RGB32);
        cover.fill(QColor("#b05000"));
        QVERIFY(cover.save(&png, "PNG"));
        HeldPictures courseService(png.data());
        QVERIFY(courseService.Listen());
        // The file is complete: nothing is fetched.
        const coursefixture::ServiceAddresses addresses(courseService.Address());
        const QString courseFolder = dir.filePath("held");
        QVERIFY(QDir().mkpath(courseFolder));
        // The lecture sits in the course folder under its item id; the cover is not there, so it
        // must be asked for.
        QVERIFY(QFile::copy(lecture, courseFolder + "/" + kFirst + ".nolt"));
        const qint64 containerSize = QFileInfo(lecture).size() - 184;
        const QJsonArray data{QJsonObject{{"_id", kFirst}, {"type", "vid"}, {"name", "Lesson one"}, {"stat", 1},
                                          {"time", kSeconds * 1000}, {"size", QJsonArray{containerSize, 0}},
                                          {"cdn", QJsonArray{1, 0}}}};
        // The info names cover.png as the course picture, which the course folder does not hold
        // yet.
        QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid,
                                                  QStringLiteral("{\"name\":\"Held Course\",\"img\":\"cover.png\"}"),
                                                  courseFolder, QJsonDocument(data).toJson(QJsonDocument::Compact)));

        Win win;
        // The service name is read only after the window exists.
        service = Mpris::ServiceName();
        Listener listener;
        QVERIFY(client.connect(service, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
                               SLOT(Changed(QString, QVariantMap, QStringList))));
        QVERIFY(OpenCourseAndWait(win, kLid, kCid));
        // Opening the course sends one picture request, which stays held, so the picture is still
        // missing when the lecture starts.
        QTRY_COMPARE(courseService.Held(), 1);
        WContent *first = win.Side()->CoursePane()->Items().value(0);
        QVERIFY(first);
        win.OpenItem(first);
        // At least one second has played, so Metadata was announced while the picture was still
        // missing.
        QTRY_VERIFY_WITH_TIMEOUT(win.Playing() && win.Engine()->lastSecond >= 1, 20000);
        QTRY_COMPARE(AsMap(listener.Last("Metadata")).value("xesam:title").toString(), QStringLiteral("Lesson one"));
        QVERIFY(!AsMap(listener.Last("Metadata")).contains("mpris:artUrl"));

        // Once answered, the picture is expected at data/cover.png in the course folder, and a new
        // Metadata must carry its file URL.
        courseService.Release();
        const QString art = QUrl::fromLocalFile(courseFolder + "/data/cover.png").toString();
        QTRY_VERIFY(QFileInfo(courseFolder + "/data/cover.png").isFile());
        QTRY_COMPARE(AsMap(listener.Last("Metadata")).value("mpris:artUrl").toString(), art);
        QVERIFY(win.Playing());  // heard without a pause or any other change
        win.CloseMedia(false, true);
    }

    void presenceWhileALecturePlays()
    {
        TempStore store;
        QVERIFY(store.Open());
        gSettings->pratea = true;  // no rate notice in the way
        // Gain 80 is what the bus later reads as Volume 0.8.
        gSettings->pgain = 80;
        gSettings->vgpu = false;
        const QString courseFolder = dir.filePath("course");
        QVERIFY(QDir().mkpath(courseFolder));
        // Both lectures are local files, so Next and Previous can play them.
        for (const QString &id : {kFirst, kSecond})
            QVERIFY(QFile::copy(lecture, courseFolder + "/" + id + ".nolt"));
        WriteServiceFolder(dir.filePath("service"), QFileInfo(lecture).size() - 184);
        QVERIFY(coursefixture::InsertStoredCourse(kLid, kCid, QStringLiteral("{\"name\":\"Bus Course\"}"),
                                                  courseFolder));
        ServiceProcess courseService;
        QVERIFY2(courseService.start({"--course", dir.filePath("service"), "--fail-reports", "-1"}),
                 qPrintable(courseService.errorText()));
        // The files are complete: nothing is fetched.
        const coursefixture::ServiceAddresses addresses(courseService.baseUrl().toString().toUtf8());

        Win win;
        win.resize(1000, 600);
        // The player is on the bus under the standard name, however the client looks for it.
        const QStringList names = client.interface()->registeredServiceNames().value();
        service = Mpris::ServiceName();
        QVERIFY2(names.contains(service), qPrintable(names.join(' ')));
        QVERIFY(service.startsWith("org.mpris.MediaPlayer2.lumora"));
        QCOMPARE(Get(kRoot, "Identity").toString(), QStringLiteral("Lumora"));
        QCOMPARE(Get(kRoot, "DesktopEntry").toString(), QStringLiteral("lumora"));
        QCOMPARE(Get(kRoot, "CanRaise").toBool(), true);
        QCOMPARE(Get(kRoot, "CanQuit").toBool(), true);
        // Nothing open yet: stopped, nothing to tell, nothing to play.
        QCOMPARE(Get(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
        // Nothing open: Metadata reads back as an empty map.
        QVERIFY(AsMap(Get(kPlayer, "Metadata")).isEmpty());
        QCOMPARE(Get(kPlayer, "CanPlay").toBool(), false);

        Listener listener;
        QVERIFY(client.connect(service, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", &listener,
                               SLOT(Changed(QString, QVariantMap, QStringList))));
        QVERIFY(client.connect(service, kPath, kPlayer, "Seeked", &listener, SLOT(Seeked(qlonglong))));

        // Connected before the course opens, so the signals that announce the first lecture are
        // recorded.
        QVERIFY(OpenCourseAndWait(win, kLid, kCid));
        WMedia *first = CourseItem<WMedia>(win, kFirst);
        WMedia *second = CourseItem<WMedia>(win, kSecond);
        QVERIFY(first && second);
        Decoder *decoder = win.Engine();
        QSignalSpy playing(decoder, &Decoder::Playing);
        win.OpenItem(first);
        // Waits for 2 s of playback, which the Position check below relies on (at least 2000000
        // µs).
        QTRY_VERIFY_WITH_TIMEOUT(win.Playing() && decoder->lastSecond >= 2, 20000);

        // What plays, as the bus reads it.
        QTRY_COMPARE(listener.Last("PlaybackStatus").toString(), QStringLiteral("Playing"));
        QCOMPARE(Get(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Playing"));
        const QVariantMap metadata = AsMap(Get(kPlayer, "Metadata"));
        QCOMPARE(metadata.value("xesam:title").toString(), QStringLiteral("Lesson one"));
        QCOMPARE(metadata.value("xesam:album").toString(), QStringLiteral("Bus Course"));
        // 14 s in microseconds is 14000000.
        QCOMPARE(metadata.value("mpris:length").toLongLong(), qlonglong(kSeconds) * 1000000);
        QCOMPARE(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/lumora/Player/item/") + kFirst);
        QCOMPARE(metadata.value("mpris:artUrl").toString(),
                 QUrl::fromLocalFile(courseFolder + "/data/cover.png").toString());
        QVERIFY(Get(kPlayer, "Position").toLongLong() >= 2000000);
        QCOMPARE(Get(kPlayer, "Rate").toDouble(), 1.0);
        QCOMPARE(Get(kPlayer, "MinimumRate").toDouble(), 0.5);
        // The maximum rate follows the rate slider's top value rather than a fixed number.
        QCOMPARE(Get(kPlayer, "MaximumRate").toDouble(),
                 WRate::RateOf(win.Main()->Foot()->Rate()->Slider()->maximum()));
        QCOMPARE(Get(kPlayer, "Volume").toDouble(), 0.8);
        QCOMPARE(Get(kPlayer, "CanGoNext").toBool(), true);
        QCOMPARE(Get(kPlayer, "CanGoPrevious").toBool(), false);
        QCOMPARE(Get(kPlayer, "CanPlay").toBool(), true);
        QCOMPARE(Get(kPlayer, "CanSeek").toBool(), true);
        QCOMPARE(Get(kPlayer, "CanControl").toBool(), true);

        // Pause from the bus: the player pauses and says so.
        QCOMPARE(Call(kPlayer, "Pause").type(), QDBusMessage::ReplyMessage);
        // Checked without waiting: the test expects the pause done by the time the reply arrives.
        QVERIFY(!win.Playing());
        QTRY_COMPARE(listener.Last("PlaybackStatus").toString(), QStringLiteral("Paused"));
        // Pause from the window: the bus hears of it too.
        QCOMPARE(Call(kPlayer, "PlayPause").type(), QDBusMessage::ReplyMessage);
        QVERIFY(win.Playing());
        QTRY_COMPARE(listener.Last("PlaybackStatus").toString(), QStringLiteral("Playing"));
        // Pauses from the window side, which must also be announced on the bus.
        win.SetPlaying(0);
        QTRY_COMPARE(listener.Last("PlaybackStatus").toString(), QStringLiteral("Paused"));

        // Seeks: to a position of this lecture, and by an offset; each reaches the engine and comes back as Seeked.
        const QVariant track = QVariant::fromValue(QDBusObjectPath("/org/lumora/Player/item/" + kFirst));
        // SetPosition takes the track id and microseconds; 9000000 puts the engine at second 9 and
        // comes back as Seeked.
        Call(kPlayer, "SetPosition", {track, qlonglong(9000000)});
        QTRY_VERIFY_WITH_TIMEOUT(listener.seeks.contains(9000000), 10000);
        QCOMPARE(int(decoder->lastSecond), 9);
        QCOMPARE(Get(kPlayer, "Position").toLongLong(), qlonglong(9000000));
        // A position for another lecture, or beyond the end, is ignored.
        const int seeksBefore = listener.seeks.size();
        Call(kPlayer, "SetPosition",
             {QVariant::fromValue(QDBusObjectPath("/org/lumora/Player/item/" + kSecond)), qlonglong(3000000)});
        Call(kPlayer, "SetPosition", {track, qlonglong(kSeconds + 5) * 1000000});
        Call(kPlayer, "Seek", {qlonglong(-6000000)});
        QTRY_VERIFY_WITH_TIMEOUT(listener.seeks.size() > seeksBefore, 10000);
        QCOMPARE(listener.seeks.last(), qlonglong(3000000));
        QCOMPARE(listener.seeks.size(), seeksBefore + 1);
        QCOMPARE(win.CurrentItem(), static_cast<WContent *>(first));
        // The furthest offset back a client can send lands on the start.
        Call(kPlayer, "Seek", {qlonglong(std::numeric_limits<qlonglong>::min())});
        QTRY_VERIFY_WITH_TIMEOUT(listener.seeks.size() == seeksBefore + 2, 10000);
        QCOMPARE(listener.seeks.last(), qlonglong(0));

        // Volume and rate set from the bus move the player's own controls.
        QVERIFY(Set("Volume", 0.4));
        // Volume 0.4 sets the gain slider to 40 and stores 40 in the settings.
        QCOMPARE(win.Main()->Foot()->Gain()->Slider()->value(), 40);
        QCOMPARE(gSettings->pgain, 40);
        QTRY_COMPARE(listener.Last("Volume").toDouble(), 0.4);
        QVERIFY(Set("Rate", 1.5));
        // Rate 1.5 puts the rate slider at 10; setValue(5) below reads back as 1.0.
        QCOMPARE(win.Main()->Foot()->Rate()->Slider()->value(), 10);
        QCOMPARE(double(decoder->rate), 1.5);
        QTRY_COMPARE(listener.Last("Rate").toDouble(), 1.5);
        // Values out of range end at the controls' ends; what is no number changes nothing.
        QVERIFY(Set("Rate", 1e300));
        QCOMPARE(win.Main()->Foot()->Rate()->Slider()->value(), win.Main()->Foot()->Rate()->Slider()->maximum());
        QVERIFY(Set("Volume", -3.0));
        QCOMPARE(win.Main()->Foot()->Gain()->Slider()->value(), 0);
        // The reply is not checked; the slider must simply stay at 0.
        Set("Volume", std::numeric_limits<double>::quiet_NaN());
        QCOMPARE(win.Main()->Foot()->Gain()->Slider()->value(), 0);
        win.Main()->Foot()->Rate()->Slider()->setValue(5);  // from the window
        QTRY_COMPARE(listener.Last("Rate").toDouble(), 1.0);

        // Next skips the reading page to the next lecture, which plays; Previous comes back.
        QCOMPARE(Call(kPlayer, "Next").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(win.CurrentItem(), static_cast<WContent *>(second));
        QTRY_VERIFY_WITH_TIMEOUT(win.Playing(), 20000);
        QTRY_COMPARE(AsMap(listener.Last("Metadata")).value("xesam:title").toString(), QStringLiteral("Lesson two"));
        QTRY_COMPARE(listener.Last("CanGoPrevious").toBool(), true);
        QCOMPARE(listener.Last("CanGoNext").toBool(), false);
        QCOMPARE(Get(kPlayer, "CanGoNext").toBool(), false);
        // On the last lecture, Next leaves the current item where it is.
        Call(kPlayer, "Next");  // nothing after the last lecture
        QCOMPARE(win.CurrentItem(), static_cast<WContent *>(second));
        QCOMPARE(Call(kPlayer, "Previous").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(win.CurrentItem(), static_cast<WContent *>(first));
        QTRY_COMPARE(AsMap(listener.Last("Metadata")).value("xesam:title").toString(), QStringLiteral("Lesson one"));

        // Stop closes the lecture; the bus hears it stopped with nothing to tell.
        QCOMPARE(Call(kPlayer, "Stop").type(), QDBusMessage::ReplyMessage);
        // Stop leaves no current item, so Metadata is expected to be empty.
        QVERIFY(win.CurrentItem() == nullptr);
        QTRY_COMPARE(listener.Last("PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QVERIFY(AsMap(listener.Last("Metadata")).isEmpty());

        // Quit goes the window's own way: while an exam runs the window stays, with the exam guard's notice.
        WExam *exam = CourseItem<WExam>(win, kExam);
        QVERIFY(exam);
        win.OpenItem(exam);
        win.Main()->Exam()->Start();
        QVERIFY(exam->running);
        // An exam is not media, so the status stays Stopped, while the lectures before it allow
        // Previous.
        QCOMPARE(Get(kPlayer, "PlaybackStatus").toString(), QStringLiteral("Stopped"));
        QCOMPARE(Get(kPlayer, "CanGoPrevious").toBool(), true);  // the lectures before the exam
        QCOMPARE(Call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
        // Gives the Quit time to act; the window must still be there afterwards.
        QTest::qWait(200);
        QVERIFY(win.isVisible());
        // The guard's notice is the only WDialog the window holds at this point.
        WDialog *guard = win.findChild<WDialog *>();
        QVERIFY(guard && guard->isVisible());
        guard->close();
        // Ends the exam so the final Quit is not held by the guard.
        win.Main()->Exam()->End();

        // Raise brings a minimised window back; Quit closes it the normal way.
        win.showMinimized();
        QCOMPARE(Call(kRoot, "Raise").type(), QDBusMessage::ReplyMessage);
        QVERIFY(!win.isMinimized());
        QVERIFY(win.isVisible());
        QCOMPARE(Call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
        // The window closes after the reply, so the check waits for it.
        QTRY_VERIFY(!win.isVisible());
    }
};

// Creates the application and runs every private slot above in turn.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
