// Start-up to the first painted window: the program's own start-up (the same calls as its main), which
// prints "PAINTED" once the main window has been painted for the first time and then quits. The caller
// (bench/run) times the process from its launch to that line. With --prepare N it instead fills the
// store in XDG_DATA_HOME with N courses and picks the language, so no first-run chooser appears.
#include "app/startup.h"
#include "app/win.h"
#include "base/brand.h"
#include "benchcourses.h"
#include "store/settings.h"
#include "store/store.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace {

class PaintWatch : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool mainPaint = !reported && event->type() == QEvent::Paint && receiver->isWidgetType() &&
                               qobject_cast<Win *>(static_cast<QWidget *>(receiver)->window());
        const bool result = QApplication::notify(receiver, event);
        if (mainPaint) {
            reported = true;
            std::printf("PAINTED\n");
            std::fflush(stdout);
            // The first paint may come before the event loop runs, where quit() is lost: keep asking.
            auto *timer = new QTimer(this);
            connect(timer, &QTimer::timeout, this, &QCoreApplication::quit);
            timer->start(20);
        }
        return result;
    }

private:
    bool reported = false;
};

}  // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--prepare") == 0) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QLatin1String(Brand::appName));  // names the store's folder
        if (!OpenStore())
            return 1;
        gSettings = new Settings;
        gSettings->Set(SettingKeys::plang, QStringLiteral("English"));
        return benchcourses::AddCourses(QByteArray(argv[2]).toInt()) ? 0 : 1;
    }
    PrepareProcess();
    PaintWatch app(argc, argv);
    return RunApplication(app);
}
