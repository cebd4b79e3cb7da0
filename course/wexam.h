#pragma once
// An exam row and its record: the questions and the exam settings, whether this account has passed it,
// and whether it gates the items after it. GUI thread only; the exam runner sets passed and running.
#include "course/wcontent.h"

#include <QJsonArray>

class WExam : public WContent {
    Q_OBJECT
public:
    // passedIds: the account record's `exams` list.
    WExam(SCourse *pane, const QJsonObject &entry, int number, const QJsonArray &passedIds, QWidget *parent = nullptr);

    // Sets passed and, when it changes, tells the rows this exam gates, so their locks follow at once.
    void SetPassed(bool value);

    bool passed;         // the account has passed it; changed through SetPassed (the exam runner on a pass)
    bool prerequisite;   // `preq`: gates every item listed after it
    bool online;         // asks the course service before it starts
    bool running = false;  // set by the exam runner while the exam is in progress
    int mark;            // pass mark in percent
    int wait;            // minutes before a retake (duration holds the minutes allowed)
    int questionCount;
    QJsonArray questions;  // `items`

signals:
    void PassedChanged(bool passed);
};
