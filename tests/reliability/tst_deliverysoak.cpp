// A soak of the playback fetcher: several lectures completed at once, each from its own delivery host
// answering with a seeded random mix of cut transfers, stalls, 404s, 500s, short and slow answers. Every
// file must end byte-identical, no fetch may hang, and the GUI thread's timer keeps firing throughout.
// LUMORA_SOAK_SEED picks another mix; the seed and the faults injected are printed.
#include "player/downloader.h"
#include "player/mediafile.h"
#include "tests/common/faulthost.h"
#include "tests/common/guibeat.h"
#include "tests/common/soakfigures.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <memory>

namespace {

const QString kPrefix = QStringLiteral("0a0b0c0d0e0f101112131415/2/161718191a1b1c1d1e1f2021/");
constexpr int kLectures = 3;
constexpr int kFaultsPerLecture = 12;

struct Lecture {
    QByteArray media;
    FaultHost host;
    MediaFile file;
    std::unique_ptr<Downloader> downloader;
    QStringList kinds;  // of the scripted answers, in order
};

}  // namespace

class TestDeliverySoak : public QObject {
    Q_OBJECT
private slots:
    void lecturesSurviveRandomFaults();
};

void TestDeliverySoak::lecturesSurviveRandomFaults()
{
    const quint32 seed = soakfigures::Seed(11, "soak");
    QRandomGenerator random(seed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<std::unique_ptr<Lecture>> lectures;
    for (int n = 0; n < kLectures; ++n) {
        auto lecture = std::make_unique<Lecture>();
        lecture->media = QByteArray(300000 + int(random.bounded(300000)), '\0');
        random.fillRange(reinterpret_cast<quint32 *>(lecture->media.data()), lecture->media.size() / 4);
        lecture->media[0] = char(3);
        const qint64 size = lecture->media.size();

        QList<FaultHost::Answer> script;
        int stalls = 0;
        for (int i = 0; i < kFaultsPerLecture; ++i) {
            const qint64 at = random.bounded(65536);  // within any transfer's remainder, mostly
            // A slow answer still completes the file, so it comes last in the weights.
            switch (random.bounded(10)) {
            case 0:
            case 1: script << FaultHost::Answer::CutAfter(at); lecture->kinds << "cut"; break;
            case 2:
                if (stalls++ < 2) {  // each stall costs a whole transfer time-out
                    script << FaultHost::Answer::StallAfter(at);
                    lecture->kinds << "stall";
                } else {
                    script << FaultHost::Answer::ShortAfter(at);
                    lecture->kinds << "short";
                }
                break;
            case 3:
            case 4: script << FaultHost::Answer::Code(404); lecture->kinds << "404"; break;
            case 5:
            case 6: script << FaultHost::Answer::Code(500); lecture->kinds << "500"; break;
            case 7:
            case 8: script << FaultHost::Answer::ShortAfter(at); lecture->kinds << "short"; break;
            default:
                script << FaultHost::Answer::Trickle(4096 + int(random.bounded(12288)), 5 + int(random.bounded(15)));
                lecture->kinds << "slow";
            }
        }
        lecture->host.SetContent(lecture->media);
        lecture->host.SetScript(script);
        QVERIFY(lecture->host.Listen());
        const QString name = QStringLiteral("00112233445566778899aa%1").arg(n, 2, 10, QLatin1Char('0'));
        QVERIFY(QDir().mkpath(dir.filePath(QString::number(n))));
        QVERIFY(lecture->file.Open(dir.filePath(QString::number(n) + "/" + name + ".nolt")));
        lecture->downloader = std::make_unique<Downloader>(lecture->file, lecture->host.Template());
        lecture->downloader->SetPathPrefix(kPrefix);
        lecture->downloader->SetPauseStep(10);
        lecture->downloader->StartFile(name, size - Downloader::HeaderLength(3), 0b1111);
        lectures.push_back(std::move(lecture));
    }

    GuiBeat beat;  // must keep ticking while the fetchers work

    auto anyBusy = [&] {
        for (const auto &lecture : lectures)
            if (lecture->downloader->Busy())
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!anyBusy(), 100000);
    beat.Stop();

    int requests = 0;
    QMap<QString, int> injected;  // the scripted answers the hosts actually gave
    for (const auto &lecture : lectures) {
        for (int i = 0; i < std::min(lecture->kinds.size(), lecture->host.Requests().size()); ++i)
            ++injected[lecture->kinds.at(i)];
        QCOMPARE(lecture->downloader->Error(), 0);
        QCOMPARE(lecture->downloader->Received(), qint64(lecture->media.size()));
        requests += lecture->host.Requests().size();
        lecture->downloader.reset();
        QFile done(lecture->file.Path());
        QVERIFY(done.open(QIODevice::ReadOnly));
        QVERIFY(done.readAll() == lecture->media);
    }
    QVERIFY2(beat.LongestGapMs() < 5000, qPrintable(QString::number(beat.LongestGapMs())));
    QVERIFY(beat.Ticks() > 0);

    int total = 0;
    const QString counts = soakfigures::Counts(injected, &total);
    std::printf("soak: %d lectures, %d faults injected (%s), %d requests, all byte-identical; "
                "GUI timer fired %d times, longest gap %lld ms\n",
                kLectures, total, qPrintable(counts), requests, beat.Ticks(), beat.LongestGapMs());
}

QTEST_MAIN(TestDeliverySoak)
#include "tst_deliverysoak.moc"
