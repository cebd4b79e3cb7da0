#pragma once
#include <QDir>
#include <QFrame>
#include <QJsonArray>
#include <QJsonObject>

class QPushButton;
class QVBoxLayout;
class SCourse;
class SCourses;
class SDownloads;
class SSettings;

// The side bar: one pane at a time (course list, downloads, settings, course content), and a welcome
// page with "Add Course" while the library is empty. The panes say what the learner wants by their
// signals, which the window wires; the bar only switches between them. GUI thread only.
class WSide : public QFrame {
    Q_OBJECT
public:
    explicit WSide(QWidget *parent = nullptr);

    // Hides every pane and rebuilds the course list (or the welcome page when there is no course).
    void ShowList();
    // Builds the course pane from the course's document and shows it instead of the list.
    void ShowCourse(const QDir &folder, const QJsonObject &info, const QJsonArray &data, const QJsonObject &account);
    // Adds a pane that is shown instead of the list by ShowPane (downloads, settings).
    void AddPane(QWidget *pane);
    void ShowPane(QWidget *pane);

    SCourses *Courses() const { return courses; }
    SCourse *CoursePane() const { return coursePane; }
    SDownloads *Downloads() const { return downloads; }
    // Built when first asked for (the user opens it): the window's first picture does not wait for it.
    SSettings *SettingsPane();
    QWidget *Welcome() const { return welcome; }
    QPushButton *WelcomeSettingsButton() const { return welcomeSettings; }

signals:
    void AddCourseRequested();
    // A pane opened from the course list's head: the main area goes back to its resting page.
    void RestingPageRequested();

private:
    void HideAll();
    // A pane opened from the course list's head: the main area goes back to its resting page first.
    void ShowFromList(QWidget *pane);
    void BuildSettings();

    QVBoxLayout *layout;
    SCourses *courses;
    SCourse *coursePane;
    SDownloads *downloads;
    SSettings *settings = nullptr;
    QWidget *welcome;
    QPushButton *welcomeSettings;
    QList<QWidget *> panes;
};
