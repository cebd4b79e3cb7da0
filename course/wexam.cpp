#include "course/wexam.h"

#include "course/coursedoc.h"

namespace {

int ExamMinutes(const QJsonObject &entry)
{
    return CourseDoc::Int(entry.value(QLatin1String("exam")).toObject().value(QLatin1String("time")));
}

}  // namespace

WExam::WExam(SCourse *pane, const QJsonObject &entry, int number, const QJsonArray &passedIds)
    : WContent(pane, entry, number, Exam, ExamMinutes(entry), qint64(ExamMinutes(entry)) * 60)
{
    const QJsonObject exam = entry.value(QLatin1String("exam")).toObject();
    // Exact string match: an id written in other letter case is another exam.
    passed = passedIds.contains(entry.value(QLatin1String("_id")).toString());
    prerequisite = CourseDoc::Int(exam.value(QLatin1String("preq"))) != 0;
    online = CourseDoc::Int(exam.value(QLatin1String("online"))) != 0;
    mark = CourseDoc::Int(exam.value(QLatin1String("mark")));
    wait = CourseDoc::Int(exam.value(QLatin1String("wait")));
    questions = entry.value(QLatin1String("items")).toArray();
    questionCount = questions.size();
}

void WExam::SetPassed(bool value)
{
    if (passed == value)
        return;
    passed = value;
    emit PassedChanged(passed);
}
