#pragma once
// The exam page: head with the title and the rule line, the questions, the Start and End buttons,
// the countdown floating over the page, the result and the retake countdown. It starts online exams
// through the course service's start check, keeps the retake wait in "metas", and hands each result
// that is to be reported to the main window (Result). GUI thread only.
#include "course/wexam.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QScrollArea>

class BLoad;
class QLabel;
class QNetworkAccessManager;
class QTimer;
class QVBoxLayout;
class WQuestion;

class MExam : public QScrollArea {
    Q_OBJECT
public:
    explicit MExam(QWidget *parent = nullptr);

    // The course service connection and the open course: its lid for the start check and its data
    // folder for question pictures.
    void SetNetwork(QNetworkAccessManager *manager) { network = manager; }
    void SetCourse(const QByteArray &courseLid, const QDir &pictureFolder);

    // Builds the page for a new exam; for the exam shown last it only clears the chosen options.
    void Show(WExam *exam);

    // Presses the Start button (online exams ask the service first) and the End button.
    void Start();
    void End();
    // One second of the exam countdown and of the retake countdown; the timers call them.
    void ExamTick();
    void RetakeTick();
    // Runs the retake countdown from s seconds.
    void RetakeCountdown(qint64 seconds);
    // The exam item is left for good (course closed, another item opened, window closed): a running exam
    // stops unscored and unreported. Hiding the page is no such thing: re-creating the native window
    // (always on top) hides every child for a moment.
    void Leave();

    // Result payload: exam id, correct answers (1 byte), then per answered question its id and the
    // chosen option's index in `opts`.
    static QByteArray Payload(const QByteArray &examId, int correct, const QList<WQuestion *> &questions);
    // Percent of correct answers to the nearest integer, halves upwards.
    static int Percent(int correct, int count);
    // "hh:mm:ss" of a time of day.
    static QString Clock(qint64 seconds);
    // Text of the retake countdown for s seconds ("30:0" for 1800).
    static QString RetakeText(qint64 seconds);
    // The rule line's retake piece value for a wait in minutes.
    static QString WaitText(int minutes);
    // The rule line of an exam (empty when no rule applies).
    static QString RuleLine(const WExam *exam);

    // For tests and the main window.
    WExam *Item() const { return item; }
    const QList<WQuestion *> &Questions() const { return questions; }
    QWidget *QuestionBox() const { return questionBox; }
    BLoad *StartButton() const { return startButton; }
    BLoad *EndButton() const { return endButton; }
    QLabel *CountdownLabel() const { return countdown; }
    QLabel *ConnectionError() const { return connectionError; }
    QLabel *TimeoutNotice() const { return timeoutNotice; }
    QLabel *ResultLabel() const { return resultLabel; }
    QLabel *RetakeLabel() const { return retakeLabel; }
    QLabel *RuleLabel() const { return ruleLabel; }
    QTimer *ExamTimer() const { return examTimer; }
    QTimer *RetakeTimer() const { return retakeTimer; }
    qint64 Remaining() const { return remaining; }

signals:
    // A result to report: the main window queues the payload and records a pass.
    void Result(WExam *exam, const QByteArray &payload);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void Build(WExam *exam);
    void Begin();
    void OnStartAnswer(class QNetworkReply *reply, WExam *exam);
    void ClearAnswers();
    void PlaceCountdown();
    static void StoreRetakeStart(const QByteArray &examId, qint64 since);

    QNetworkAccessManager *network = nullptr;
    QByteArray lid;
    QDir pictures;

    QPointer<WExam> item;          // the exam shown last
    QList<WQuestion *> questions;
    QWidget *content = nullptr;
    QWidget *questionBox = nullptr;
    QLabel *ruleLabel = nullptr;
    BLoad *endButton = nullptr;
    BLoad *startButton = nullptr;
    QLabel *connectionError = nullptr;
    QLabel *timeoutNotice = nullptr;
    QLabel *resultLabel = nullptr;
    QLabel *retakeLabel = nullptr;
    QLabel *countdown;
    QTimer *examTimer;
    QTimer *retakeTimer;
    qint64 remaining = 0;        // exam countdown, seconds
    qint64 retakeLeft = 0;       // retake countdown, seconds
};
