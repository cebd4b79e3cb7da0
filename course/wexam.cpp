/*
 * Builds an exam row from its course-document entry: the base row gets the exam's minutes as its
 * duration and the same minutes in seconds, then the constructor reads the exam settings and
 * questions and decides from the account's passed ids whether this exam counts as passed.
 * SetPassed changes that state and refreshes the row only on a real change.
 */
#include "course/wexam.h"

#include "course/coursedoc.h"

#include <algorithm>

namespace {

int ExamMinutes(const QJsonObject &entry)
{
    return CourseDoc::Int(entry.value(QLatin1String("exam")).toObject().value(QLatin1String("time")));
}

}  // namespace

// The qint64 cast keeps minutes times 60 within range; for example 45 minutes gives a duration of
// 45 and 2700 seconds.
WExam::WExam(SCourse *pane, const QJsonObject &entry, int number, const QJsonArray &passedIds, QWidget *parent)
    : WContent(pane, entry, number, ItemKind::Exam, ExamMinutes(entry), qint64(ExamMinutes(entry)) * 60, parent)
{
    const QJsonObject exam = entry.value(QLatin1String("exam")).toObject();
    // Passes are stored with the lower-case id; a document may write it in upper case.
    const QString examId = entry.value(QLatin1String("_id")).toString();
    // Ids match without regard to case; an empty passedIds list leaves the exam not passed.
    passed = std::any_of(passedIds.begin(), passedIds.end(), [&examId](const QJsonValue &id) {
        return id.toString().compare(examId, Qt::CaseInsensitive) == 0;
    });
    prerequisite = CourseDoc::Int(exam.value(QLatin1String("preq"))) != 0;
    online = CourseDoc::Int(exam.value(QLatin1String("online"))) != 0;
    mark = CourseDoc::Int(exam.value(QLatin1String("mark")));
    wait = CourseDoc::Int(exam.value(QLatin1String("wait")));
    questions = entry.value(QLatin1String("items")).toArray();
    questionCount = questions.size();
}

void WExam::SetPassed(bool value)
{
    // Setting the same value again returns early, so listeners get no repeated PassedChanged.
    if (passed == value)
        return;
    passed = value;
    ShowProgress();
    DoneChanged();
    emit PassedChanged(passed);
}
