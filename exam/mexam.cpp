/*
 * Shows one exam on a scrolling page and runs it. Build lays out the head with its rules, the
 * questions, the buttons and the notices, then shows either the start button or a retake countdown
 * derived from the stored retake start. Start asks the service for permission on online exams not
 * passed yet, and Begin shows the questions with an optional countdown that ends the exam when
 * time runs out. End counts each question whose chosen option is index 0 as correct, shows the
 * result, may start a retake wait, and emits Result with a payload of the answers. item is the
 * exam shown, and its running flag gates Start, End and Leave.
 */
#include "exam/mexam.h"

#include "base/service.h"
#include "course/wexam.h"
#include "exam/wquestion.h"
#include "store/metas.h"
#include "store/settings.h"
#include "widgets/bload.h"
#include "widgets/richtext.h"

#include <QDateTime>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRadioButton>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

namespace {

const char *const pageStyle =
    "QLabel {color: #333; font-size: 15px;}QRadioButton {color: #555; font-size: 13px;}"
    "QRadioButton::indicator::unchecked {border: 2px solid #AAA}QRadioButton::indicator::checked {border: 2px solid "
    "#AAA}QGroupBox {border: 0}BLoad {background: #409; border-radius: 5px}BLoad QLabel {color: #FFF; font-weight: "
    "bold}#question {border-top: 1px dotted #666}#image {border: 1px solid #999}#feature {color: #555; font-weight: "
    "bold; padding-top: 10px; font-size: 14px;}#result {font-size: 14px; font-weight: bold}#error {color: #B05; "
    "font-size: 14px; font-weight: bold}#head {background: #EEE; border-radius: 3px}"
    // A border alone would look the same checked and unchecked: the chosen option gets a filled dot.
    "QRadioButton::indicator {width: 10px; height: 10px; border-radius: 7px}"
    "QRadioButton::indicator::checked {background: #409}";

// A start check answer cannot hold anyone back for more than a year.
constexpr qint64 longestWait = 366LL * 86400;

// Left to right for an English interface, right to left for the others (the settings' `ltr`).
Qt::LayoutDirection PageDirection()
{
    // Without settings the page reads right to left.
    return gSettings && gSettings->ltr ? Qt::LeftToRight : Qt::RightToLeft;
}

qint64 Now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Nearest integer, halves upwards, for non-negative a / b.
qint64 RoundedQuotient(qint64 a, qint64 b)
{
    // Example: 90 over 60 gives (180 + 60) / 120 = 2, and 89 over 60 gives 238 / 120 = 1.
    return (2 * a + b) / (2 * b);
}

QLabel *NoticeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->hide();
    return label;
}

QString Piece(const QString &opening, ushort glyph, const QString &text)
{
    // The opening span is closed here, so the glyph and its text share that span's style.
    return opening + QChar(glyph) + QLatin1Char(' ') + text + QStringLiteral("</span>");
}

}  // namespace

MExam::MExam(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QScrollArea {background: #FFF}QScrollBar::handle {background: #61D}"));
    // Dragging with the left button scrolls the page as on a touch screen.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    // Options answer a click at once; only a drag turns into scrolling.
    QScrollerProperties properties = QScroller::scroller(viewport())->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    QScroller::scroller(viewport())->setScrollerProperties(properties);

    countdown = new QLabel(QStringLiteral("00:00:00"), this);
    countdown->setObjectName(QStringLiteral("timer"));
    countdown->setStyleSheet(QStringLiteral(
        "background: rgba(0,0,0,0.4); color: #FFF; font-size: 15px; font-weight: bold; border-radius: 3px"));
    countdown->setFixedHeight(34);
    countdown->setContentsMargins(15, 0, 15, 0);
    countdown->hide();

    // Both timers tick once a second: examTimer counts the exam down, and retakeTimer counts the
    // wait before the next attempt.
    examTimer = new QTimer(this);
    examTimer->setInterval(1000);
    examTimer->setTimerType(Qt::CoarseTimer);
    connect(examTimer, &QTimer::timeout, this, &MExam::ExamTick);
    retakeTimer = new QTimer(this);
    retakeTimer->setInterval(1000);
    retakeTimer->setTimerType(Qt::CoarseTimer);
    connect(retakeTimer, &QTimer::timeout, this, &MExam::RetakeTick);
}

void MExam::SetCourse(const QByteArray &courseLid, const QDir &pictureFolder)
{
    lid = courseLid;
    pictures = pictureFolder;
}

void MExam::Show(WExam *exam)
{
    if (!exam)
        return;
    // The same exam with a page already built keeps its page and only clears the answers; another
    // exam rebuilds everything.
    if (exam == item && content) {
        ClearAnswers();
    } else {
        Build(exam);
    }
    show();
    raise();
    PlaceCountdown();
}

void MExam::Build(WExam *exam)
{
    // Timers and the countdown of the previous exam stop before its page is replaced; the old page
    // is deleted later rather than at once.
    countdown->hide();
    examTimer->stop();
    retakeTimer->stop();
    if (QWidget *old = takeWidget())
        old->deleteLater();
    item = exam;
    questions.clear();

    content = new QWidget;
    content->setStyleSheet(QLatin1String(pageStyle));
    // The page reads in the interface's direction; each question and option keeps its own (WQuestion).
    content->setLayoutDirection(PageDirection());
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(5);

    auto *head = new QFrame(content);
    head->setObjectName(QStringLiteral("head"));
    auto *headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(20, 20, 20, 20);
    headLayout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("<div style='font-size: 18px; font-weight: bold; text-align: center'>")
                                 + exam->name.toHtmlEscaped() + QStringLiteral("</div>"),
                             head);
    title->setTextFormat(Qt::RichText);
    title->setWordWrap(true);
    headLayout->addWidget(title);
    // Reset so that an exam without rules leaves no pointer to the old page's label.
    ruleLabel = nullptr;
    const QString rules = RuleLine(exam);
    if (!rules.isEmpty()) {
        ruleLabel = new QLabel(rules, head);
        ruleLabel->setObjectName(QStringLiteral("feature"));
        ruleLabel->setTextFormat(Qt::RichText);
        ruleLabel->setWordWrap(true);
        headLayout->addWidget(ruleLabel);
    }
    layout->addWidget(head);

    questionBox = new QWidget(content);
    auto *questionLayout = new QVBoxLayout(questionBox);
    questionLayout->setContentsMargins(0, 0, 0, 0);
    questionLayout->setSpacing(0);
    for (int i = 0; i < exam->questions.size(); ++i) {
        auto *question = new WQuestion(i + 1, exam->questions.at(i).toObject(), pictures, questionBox);
        // The first has no name, so the dotted border only separates questions.
        question->setObjectName(i == 0 ? QString() : QStringLiteral("question"));
        questionLayout->addWidget(question);
        questions.append(question);
    }
    questionBox->hide();
    layout->addWidget(questionBox);

    endButton = new BLoad(tr("End Exam"), content);
    endButton->hide();
    connect(endButton, &BLoad::Clicked, this, &MExam::End);
    layout->addWidget(endButton);
    startButton = new BLoad(tr("Start Exam"), content);
    startButton->hide();
    connect(startButton, &BLoad::Clicked, this, &MExam::Start);
    layout->addWidget(startButton);
    layout->addSpacing(5);
    connectionError = NoticeLabel(QStringLiteral("error"), tr("Exam Net Error."), content);
    timeoutNotice = NoticeLabel(QStringLiteral("error"), tr("Exam Time Over."), content);
    resultLabel = NoticeLabel(QStringLiteral("result"), QString(), content);
    retakeLabel = NoticeLabel(QStringLiteral("error"), QString(), content);
    // All four notices start hidden (NoticeLabel) and are shown as the exam runs.
    for (QLabel *label : {connectionError, timeoutNotice, resultLabel, retakeLabel})
        layout->addWidget(label);
    layout->addStretch();
    setWidget(content);
    content->setAutoFillBackground(false);  // the page's white shows through

    // Seconds still to wait. Example: a wait of 10 min and a stored retake start 100 s ago give
    // 600 + (now - 100) - now = 500, so the countdown runs; 0 or less shows the start button.
    const qint64 left = qint64(exam->wait) * 60 + Store::Metas::RetakeStart(exam->id) - Now();
    if (left < 1)
        startButton->show();
    else
        RetakeCountdown(left);
}

QString MExam::RuleLine(const WExam *exam)
{
    const QString plain = QStringLiteral("<span style='white-space: nowrap'>");
    QStringList pieces;
    // Each piece is a glyph and its text in a no-wrap span; pre-wrap keeps the five spaces between
    // pieces, so lines break only between them.
    if (exam->passed)
        pieces << Piece(QStringLiteral("<span style='white-space: nowrap; color: #098;'>"), 0xE004,
                        tr("Exam Passed"));
    if (exam->prerequisite)
        pieces << Piece(QStringLiteral("<span style='white-space: nowrap; color: #B05;'>"), 0xE001,
                        tr("Exam Prerequisite"));
    if (exam->mark > 0)
        pieces << Piece(plain, 0xE002, tr("Exam Mark %1").arg(exam->mark));
    if (exam->duration > 0)
        pieces << Piece(plain, 0xE000, tr("Exam Time %1").arg(exam->duration));
    if (exam->wait > 0)
        pieces << Piece(plain, 0xE003, tr("Exam Retake %1").arg(WaitText(exam->wait)));
    if (pieces.isEmpty())
        return QString();
    return QStringLiteral("<div style='white-space: pre-wrap; line-height: 1.3; text-align: center'>")
           + pieces.join(QStringLiteral("     ")) + QStringLiteral("</div>");
}

QString MExam::WaitText(int minutes)
{
    // Example: 45 minutes reads as minutes, 90 as 2 hours, 1440 as 24 hours, and 2160 as 2 days
    // (1.5 rounded up).
    if (minutes <= 60)
        return tr("Wait Minutes %1").arg(minutes);
    if (minutes <= 1440)
        return tr("Wait Hours %1").arg(RoundedQuotient(minutes, 60));
    return tr("Wait Days %1").arg(RoundedQuotient(minutes, 1440));
}

void MExam::ClearAnswers()
{
    for (WQuestion *question : qAsConst(questions))
        question->Clear();
}

void MExam::Start()
{
    // Ignored without an exam, while it runs, before a page is built, or while a start request is
    // outstanding.
    if (!item || item->running || !startButton || startButton->Busy())
        return;
    // Exams passed already or not online begin locally without asking.
    if (item->passed || !item->online) {
        Begin();
        return;
    }
    if (!network)
        return;
    startButton->SetBusy(true);
    connectionError->hide();
    // The request body is two leading bytes followed by the course lid and the exam id.
    QByteArray body;
    body.append(char(50));
    body.append(char(1));
    body.append(lid);
    body.append(item->id);
    QNetworkReply *reply = network->post(Service::PostRequest(), body);
    // The exam is captured so the answer can be matched against the exam shown when it arrives.
    WExam *exam = item;
    connect(reply, &QNetworkReply::finished, this, [this, reply, exam] { OnStartAnswer(reply, exam); });
}

void MExam::OnStartAnswer(QNetworkReply *reply, WExam *exam)
{
    // The page may show another exam by now; the answer then belongs to nobody.
    if (exam != item || !startButton)
        return;
    startButton->SetBusy(false);
    if (reply->error() != QNetworkReply::NoError) {
        connectionError->show();
        return;
    }
    bool valid = true;
    qint64 wait = 0;
    // A missing x-wait header means no wait; a present one must parse as a non-negative number of
    // seconds.
    if (reply->hasRawHeader("x-wait"))
        wait = reply->rawHeader("x-wait").trimmed().toLongLong(&valid);
    if (!valid || wait < 0) {
        // An answer that cannot be read allows nothing.
        connectionError->show();
        return;
    }
    wait = std::min(wait, longestWait);
    // A zero wait begins the exam only if the page is still visible.
    if (wait == 0) {
        if (!isHidden())
            Begin();
        return;
    }
    // The start is stored back-dated so that Build recomputes the same wait later: with a
    // 10-minute wait and 120 s from the service, since is now - 480, and 600 + since - now gives
    // 120.
    StoreRetakeStart(exam->id, Now() - (qint64(exam->wait) * 60 - wait));
    RetakeCountdown(wait);
}

void MExam::Begin()
{
    ClearAnswers();
    item->running = true;
    // End sets a style that colours #answer labels after a pass; clearing it here hides them
    // again.
    questionBox->setStyleSheet(QString());  // the correct options stay hidden while the exam runs
    questionBox->show();
    startButton->hide();
    resultLabel->hide();
    timeoutNotice->hide();
    connectionError->hide();
    endButton->show();
    verticalScrollBar()->setValue(0);
    // Only a positive duration runs a countdown; remaining is in seconds.
    if (item->duration > 0) {
        remaining = qint64(item->duration) * 60;
        countdown->setText(Clock(remaining));
        countdown->adjustSize();
        countdown->show();
        PlaceCountdown();
        examTimer->start();
    }
}

void MExam::ExamTick()
{
    // The label shows the value before the decrement: with 60 s it shows 01:00 down to 00:00, and
    // End runs on that same last tick, as remaining drops to -1.
    countdown->setText(Clock(remaining));
    --remaining;
    if (remaining < 0) {
        timeoutNotice->show();
        End();
    }
}

void MExam::End()
{
    if (!item || !item->running)
        return;
    item->running = false;
    examTimer->stop();
    countdown->hide();
    questionBox->hide();
    endButton->hide();
    resultLabel->show();

    int correct = 0;
    // A question counts as correct when its chosen option is index 0; unanswered ones count as
    // wrong.
    for (WQuestion *question : qAsConst(questions)) {
        if (question->Selected() == 0)
            ++correct;
    }
    const int count = questions.size();
    // With a mark of 0 every result passes, an empty exam included, as Percent returns 0 for no
    // questions.
    const bool passedNow = Percent(correct, count) >= item->mark;
    const bool passedBefore = item->passed;
    if (passedNow) {
        resultLabel->setText(QStringLiteral("<div style='color:#098'>")
                             + tr("Exam Pass %1 %2.").arg(correct).arg(count) + QStringLiteral("</div>"));
        questionBox->setStyleSheet(QStringLiteral("#answer {color: #098}"));
        questionBox->show();
    } else {
        resultLabel->setText(QStringLiteral("<div style='color:#B05'>")
                             + tr("Exam Fail %1 %2.").arg(correct).arg(count) + QStringLiteral("</div>"));
        // A fail starts the retake wait only for exams never passed and with a wait; otherwise the
        // start button returns at once.
        if (!passedBefore && item->wait > 0) {
            StoreRetakeStart(item->id, Now());
            RetakeCountdown(qint64(item->wait) * 60);
        } else {
            startButton->show();
        }
    }
    // Only exams not passed before report a result: every pass, and a fail only when the exam is
    // online. SetPassed runs before the emit.
    if (!passedBefore && (passedNow || item->online)) {
        item->SetPassed(passedNow);
        emit Result(item, Payload(item->id, correct, questions));
    }
}

// Ends a running exam without scoring it, storing anything or emitting Result; the start button
// returns unless a retake countdown runs.
void MExam::Leave()
{
    if (!item || !item->running)
        return;
    item->running = false;
    examTimer->stop();
    countdown->hide();
    questionBox->hide();
    endButton->hide();
    if (!retakeTimer->isActive())
        startButton->show();
}

void MExam::RetakeCountdown(qint64 seconds)
{
    if (!startButton)
        return;
    retakeLeft = seconds;
    startButton->hide();
    retakeLabel->show();
    // The first tick runs at once, so the label is right before the timer's first second; a wait
    // of 1 or less finishes here without starting the timer.
    RetakeTick();
    if (retakeLeft > 0)
        retakeTimer->start();
}

void MExam::RetakeTick()
{
    if (!retakeLabel)
        return;
    retakeLabel->setText(tr("Exam Retake In %1").arg(RetakeText(retakeLeft)));
    // At 1 second or less the wait counts as over: the notices hide and the start button returns.
    if (retakeLeft <= 1) {
        retakeLeft = 0;
        retakeTimer->stop();
        resultLabel->hide();
        timeoutNotice->hide();
        retakeLabel->hide();
        startButton->show();
        return;
    }
    --retakeLeft;
}

QString MExam::RetakeText(qint64 s)
{
    // From a whole unit on (not above it), so 60 seconds read "1:0" rather than "0".
    QString text;
    // Example: 3661 reads "1:1:1", 59 reads "59", and 90061 reads the day text followed by
    // "1:1:1".
    if (s >= 86400)
        text += tr("Retake Days %1").arg(s / 86400);
    if (s >= 3600)
        text += QStringLiteral("%1:").arg((s % 86400) / 3600);
    if (s >= 60)
        text += QStringLiteral("%1:").arg((s % 3600) / 60);
    return text + QString::number(s % 60);
}

QString MExam::Clock(qint64 seconds)
{
    const qint64 day = 86400;
    // The double modulo wraps any value into one day, negatives included: -1 shows 23:59:59, and
    // 90000 shows 01:00:00.
    return QTime(0, 0).addSecs(int(((seconds % day) + day) % day)).toString(QStringLiteral("hh:mm:ss"));
}

int MExam::Percent(int correct, int count)
{
    if (count <= 0)
        return 0;
    // Example: 2 of 3 give (400 + 3) / 6 = 67.
    return int(RoundedQuotient(qint64(correct) * 100, count));
}

QByteArray MExam::Payload(const QByteArray &examId, int correct, const QList<WQuestion *> &questions)
{
    QByteArray payload = examId;
    // The count is one byte, capped at 255; each answered question then adds its id and the chosen
    // index as one byte.
    payload.append(char(std::min(correct, 255)));
    for (WQuestion *question : questions) {
        const int chosen = question->Selected();
        if (chosen < 0)
            continue;  // unanswered: wrong, and not part of the answers
        payload.append(question->Id());
        payload.append(char(chosen));
    }
    return payload;
}

void MExam::StoreRetakeStart(const QByteArray &examId, qint64 since)
{
    Store::Metas::SetRetakeStart(examId, since);
}

void MExam::PlaceCountdown()
{
    // 48 px above the bottom leaves 14 px below the 34 px label. The label is a child of the
    // scroll area, not of the page, so it stays put while the page scrolls, and raise keeps it on
    // top.
    countdown->move(18, height() - 48);
    countdown->raise();
}

void MExam::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Keeps the countdown anchored to the bottom after each resize.
    PlaceCountdown();
}
