// Locks in the content pane: a row that a prerequisite exam gates shows a lock whose tool tip names the
// exam, and the lock goes the moment the exam is passed, also for rows whose segment opens later.
#include "app/win.h"
#include "course/scourse.h"
#include "course/wexam.h"
#include "course/wsegment.h"
#include "exam/mexam.h"
#include "exam/wquestion.h"
#include "store/settings.h"
#include "tests/common/looks.h"
#include "tests/common/tempstore.h"
#include "widgets/bload.h"
#include "widgets/icons.h"

#include <QJsonDocument>
#include <QLabel>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

const char *kGateId = "0000000000000000000000e1";

// A prerequisite exam with one question, a video and a second exam it gates at the top level, then a
// segment whose video it gates too; the first video comes before the exam and is free.
QJsonArray Document(bool preq)
{
    const QJsonObject exam{{"_id", kGateId},
                           {"type", "exm"},
                           {"name", "Quiz <One> & more"},
                           {"stat", 1},
                           {"items", QJsonArray{QJsonObject{{"_id", "0000000000000000000000f1"},
                                                            {"desc", "Which?"},
                                                            {"opts", QJsonArray{"right", "a", "b", "c"}}}}},
                           {"exam", QJsonObject{{"preq", preq ? 1 : 0}, {"mark", 100}}}};
    auto video = [](const char *id, const char *name) {
        return QJsonObject{{"_id", id}, {"type", "vid"}, {"name", name}, {"stat", 1}, {"cdn", QJsonArray{1}},
                           {"size", QJsonArray{1000, 0}}};
    };
    return QJsonArray{video("000000000000000000000001", "Free"),
                      exam,
                      video("000000000000000000000002", "After the quiz"),
                      QJsonObject{{"_id", "000000000000000000000003"}, {"type", "exm"}, {"name", "Final"},
                                  {"stat", 1}, {"exam", QJsonObject{}}},
                      QJsonObject{{"_id", "000000000000000000000004"}, {"type", "seg"}, {"name", "Later"},
                                  {"stat", 1}},
                      video("000000000000000000000005", "In the segment")};
}

QString PlainToolTip(QWidget *widget)
{
    return QTextDocumentFragment::fromHtml(widget->toolTip()).toPlainText();
}

}  // namespace

class TestLocks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gatedRowsShowALockNamingTheExam_data();
    void gatedRowsShowALockNamingTheExam();
    void lockGoesWhenTheExamIsPassed_data();
    void lockGoesWhenTheExamIsPassed();
    void failedExamKeepsTheLock();
    void passedAtLoadShowsNoLock();
    void windowDrawsTheLock();
    void laterLoadKeepsItsOwnLocks();

private:
    SCourse *Load(const QJsonArray &data, const QJsonArray &passed = {});
    WContent *Item(const QString &name) const;
    WExam *Gate() const { return qobject_cast<WExam *>(Item("Quiz <One> & more")); }
    // Runs the gate exam in the exam page, answering its one question with option answer.
    void TakeGate(int answer);

    std::unique_ptr<TempStore> store;
    std::unique_ptr<QWidget> window;
    SCourse *pane = nullptr;
    MExam *page = nullptr;
    QTemporaryDir folder;
};

void TestLocks::initTestCase()
{
    QPixmap lock(13, 13);
    lock.fill(Qt::magenta);
    iconMap.insert("lock", lock);
}

void TestLocks::init()
{
    store = std::make_unique<TempStore>();
    QVERIFY(store->Open());
    gSettings->ltr = true;
    window = std::make_unique<QWidget>();
    window->resize(1050, 700);
    pane = new SCourse(window.get());
    pane->setGeometry(0, 0, 350, 700);
    page = new MExam(window.get());
    page->setGeometry(350, 0, 700, 700);
    page->SetCourse(QByteArray(12, 'L'), QDir(folder.filePath("data")));
    window->show();
}

void TestLocks::cleanup()
{
    window.reset();
    store.reset();
}

SCourse *TestLocks::Load(const QJsonArray &data, const QJsonArray &passed)
{
    pane->Load(QDir(folder.path()), QJsonObject{{"name", "Course"}}, data, QJsonObject{{"exams", passed}});
    QApplication::processEvents();
    return pane;
}

WContent *TestLocks::Item(const QString &name) const
{
    for (WContent *item : pane->Items())
        if (item->name == name)
            return item;
    return nullptr;
}

void TestLocks::TakeGate(int answer)
{
    WExam *exam = Gate();
    page->Show(exam);
    QVERIFY(page->StartButton()->isVisible());
    QTest::mouseClick(page->StartButton(), Qt::LeftButton, Qt::NoModifier, page->StartButton()->rect().center());
    QRadioButton *option = page->Questions()[0]->Option(answer);
    option->click();  // the exam page's own test clicks through its scroller; here only the outcome counts
    QCOMPARE(page->Questions()[0]->Selected(), answer);
    QTest::mouseClick(page->EndButton(), Qt::LeftButton, Qt::NoModifier, page->EndButton()->rect().center());
}

void TestLocks::gatedRowsShowALockNamingTheExam_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("tip");
    QTest::newRow("English") << "English" << QString("Pass the exam “Quiz <One> & more” to open this part.");
    QTest::newRow("Farsi") << "Farsi" << QString("برای باز شدن این بخش، آزمون «Quiz <One> & more» را بگذرانید.");
}

void TestLocks::gatedRowsShowALockNamingTheExam()
{
    QFETCH(QString, language);
    QFETCH(QString, tip);
    const testlook::Translation translation(language);
    QVERIFY(translation.Installed());

    Load(Document(true));
    // Rows before the prerequisite, and the exam itself, are free.
    QVERIFY(!Item("Free")->Locked());
    QVERIFY(!Item("Free")->LockLabel());
    QVERIFY(!Gate()->LockLabel());
    for (const QString name : {"After the quiz", "Final"}) {
        WContent *row = Item(name);
        QVERIFY(row->Locked());
        QLabel *lock = row->LockLabel();
        QVERIFY2(lock && lock->isVisible(), qPrintable(name));
        QCOMPARE(lock->pixmap(Qt::ReturnByValue).cacheKey(), iconMap.value("lock").cacheKey());
        QCOMPARE(PlainToolTip(lock), tip);
    }
    // A row in a closed segment gets its lock when the segment first opens.
    auto *segment = pane->Segments().value(0);
    QVERIFY(segment);
    segment->SetOpen(true);
    QApplication::processEvents();
    QLabel *lock = Item("In the segment")->LockLabel();
    QVERIFY(lock && lock->isVisible());
    QCOMPARE(PlainToolTip(lock), tip);
}

void TestLocks::lockGoesWhenTheExamIsPassed_data()
{
    QTest::addColumn<bool>("segmentOpenBeforePass");
    QTest::newRow("segment opened before the pass") << true;
    QTest::newRow("segment opened after the pass") << false;
}

void TestLocks::lockGoesWhenTheExamIsPassed()
{
    QFETCH(bool, segmentOpenBeforePass);
    Load(Document(true));
    if (segmentOpenBeforePass) {
        pane->Segments()[0]->SetOpen(true);
        QVERIFY(Item("In the segment")->LockLabel()->isVisible());
    }
    QLabel *lock = Item("After the quiz")->LockLabel();
    QVERIFY(lock->isVisible());

    TakeGate(0);
    QVERIFY(Gate()->passed);
    // At once, in the pane as it stands: no reload of the course.
    QVERIFY(!lock->isVisible());
    QVERIFY(!Item("Final")->LockLabel()->isVisible());
    pane->Segments()[0]->SetOpen(true);
    QApplication::processEvents();
    QVERIFY(!Item("In the segment")->Locked());
    QVERIFY(!Item("In the segment")->LockLabel()->isVisible());
}

void TestLocks::failedExamKeepsTheLock()
{
    Load(Document(true));
    TakeGate(2);
    QVERIFY(!Gate()->passed);
    QVERIFY(Item("After the quiz")->LockLabel()->isVisible());
    QVERIFY(Item("Final")->LockLabel()->isVisible());
}

void TestLocks::passedAtLoadShowsNoLock()
{
    Load(Document(true), QJsonArray{kGateId});
    for (const QString name : {"After the quiz", "Final"})
        QVERIFY(!Item(name)->LockLabel()->isVisible());
    // An exam without the prerequisite flag gates nothing.
    Load(Document(false));
    for (const QString name : {"Free", "After the quiz", "Final"}) {
        QVERIFY(!Item(name)->Locked());
        QVERIFY(!Item(name)->LockLabel());
    }
}

void TestLocks::windowDrawsTheLock()
{
    iconMap.remove("lock");
    qputenv("LUMORA_SERVICE", "http://127.0.0.1:9/");
    {
        Win win;  // builds the icon map the rows draw from
    }
    qunsetenv("LUMORA_SERVICE");
    const QImage lock = iconMap.value("lock").toImage();
    QVERIFY(!lock.isNull());
    // Not an empty square: the picture has drawn pixels.
    int drawn = 0;
    for (int y = 0; y < lock.height(); ++y)
        for (int x = 0; x < lock.width(); ++x)
            drawn += qAlpha(lock.pixel(x, y)) > 128;
    QVERIFY2(drawn > lock.width() * lock.height() / 4, qPrintable(QString::number(drawn)));
}

void TestLocks::laterLoadKeepsItsOwnLocks()
{
    // The first load's records go with the next load: its exam, deleted first, must leave the second
    // load's rows with locks that follow their own exam only.
    Load(Document(true));
    pane->Segments()[0]->SetOpen(true);
    QPointer<WExam> oldGate = Gate();
    QPointer<QLabel> oldLock = Item("In the segment")->LockLabel();
    Load(Document(true));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(oldGate.isNull());
    QVERIFY(oldLock.isNull());

    pane->Segments()[0]->SetOpen(true);
    for (const QString name : {"After the quiz", "Final", "In the segment"})
        QVERIFY2(Item(name)->LockLabel()->isVisible(), qPrintable(name));
    TakeGate(0);
    QVERIFY(Gate()->passed);
    for (const QString name : {"After the quiz", "Final", "In the segment"})
        QVERIFY2(!Item(name)->LockLabel()->isVisible(), qPrintable(name));
}

QTEST_MAIN(TestLocks)
#include "tst_locks.moc"
