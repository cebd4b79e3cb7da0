#include "app/startup.h"

#include "app/stylesheet.h"
#include "app/win.h"
#include "base/brand.h"
#include "base/instance.h"
#include "base/site.h"
#include "player/decoder.h"
#include "store/settings.h"
#include "store/store.h"
#include "widgets/icons.h"
#include "widgets/wdialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QListWidget>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QThread>
#include <QTranslator>
#include <cstdio>

void PrepareProcess()
{
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
}

QString SiteBaseFor(const QString &language)
{
    return QLatin1String(Brand::siteHost) + (QStringLiteral("/") + language).left(3).toLower();
}

QString ChooseLanguage(const QStringList &languages, const QString &preferred)
{
    QPointer<WDialog> dialog = new WDialog;
    dialog->SetTitle(QLatin1String(Brand::appName) + QStringLiteral(" Language"));
    auto *list = new QListWidget;
    list->addItems(languages);
    dialog->SetBody(list);

    QString wanted = preferred;
    if (wanted.isEmpty())
        wanted = QLocale::languageToString(QLocale::system().language());
    const auto matches = list->findItems(wanted, Qt::MatchExactly);
    list->setCurrentRow(matches.isEmpty() ? 1 : list->row(matches.first()));

    // The dialog may be deleted by its button before exec returns, so follow the choice as it changes.
    QString chosen = list->currentItem() ? list->currentItem()->text() : QString();
    QObject::connect(list, &QListWidget::currentTextChanged, [&chosen](const QString &text) { chosen = text; });
    dialog->AddButton(QStringLiteral("Select"));
    dialog->exec();  // Escape, the button or closing the window: the current row counts
    delete dialog.data();
    return chosen;
}

namespace {

void RegisterFonts()
{
    for (const char *font : {":/font/fn.ttf", ":/font/fb.ttf", ":/font/ft.ttf"})
        QFontDatabase::addApplicationFont(QLatin1String(font));  // a missing font leaves Qt's default
}

// No translation is installed yet, so the key shows as it is; the file is named so the user can find it.
int ShowFatalStoreDialog()
{
    WDialog dialog;
    dialog.AddButton(QStringLiteral("Close APP"));
    dialog.ShowMessage(QStringLiteral("DbErr.<br>") + StoreFile().toHtmlEscaped(), false);
    return dialog.exec();
}

}  // namespace

QString FirstRunLanguage(const QStringList &languages, const QString &preferred)
{
    return languages.size() == 1 ? languages.first() : ChooseLanguage(languages, preferred);
}

int RunApplication(QApplication &app)
{
    RegisterFonts();
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setApplicationName(QLatin1String(Brand::appName));
    QCoreApplication::setApplicationVersion(QLatin1String(Brand::appVersion));

    // One player per store: a second start hands its link over and ends before touching the store.
    const StartRequest request = Instance::Parse(QCoreApplication::arguments().mid(1));
    Instance instance;
    switch (instance.Claim(StoreFolder(), request)) {
    case Instance::Outcome::HandedOver:
        return 0;
    case Instance::Outcome::Unreachable:
        std::fputs("Lumora is already open with this library but does not answer.\n", stderr);
        return 1;
    case Instance::Outcome::First:
        break;
    }

    QApplication::setWindowIcon(AppIcon());

    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 0), Qt::SolidPattern));
    QApplication::setPalette(palette);
    app.setStyleSheet(AppStyleSheet());

    if (!OpenStore())
        return ShowFatalStoreDialog();

    gSettings = new Settings;  // lives for the whole process
    if (gSettings->plang.isEmpty())
        gSettings->Set(SettingKeys::plang,
                       FirstRunLanguage(QString::fromLatin1(Brand::languageList).split(QLatin1Char('&')),
                                        QLatin1String(Brand::defaultLanguage)));
    siteBase = SiteBaseFor(gSettings->plang);

    QTranslator translator;
    translator.load(QStringLiteral(":/qm/") + gSettings->plang + QStringLiteral(".qm"));
    QCoreApplication::installTranslator(&translator);
    gSettings->ltr = QCoreApplication::translate("QObject", "direction") == QLatin1String("ltr");

    int result;
    {
        Win win;
        // Once the window shows, the engine readies the sound back end and the decoders on its own thread: the
        // first lecture then opens as fast as any later one, and the window shows no later for it.
        AfterFirstPaint warm(&win, [&win] {
            if (Decoder *engine = win.Engine())
                engine->WarmUp();
        });
        instance.SetReceiver([&win](const QString &link) { win.OpenLink(link); });
        if (!request.link.isEmpty())
            instance.Open(request.link);  // this start's own link, once the window is there
        result = app.exec();
        instance.SetReceiver({});
    }
    QCoreApplication::removeTranslator(&translator);
    return result;
}

AfterFirstPaint::AfterFirstPaint(QWidget *window, std::function<void()> then) : window(window), then(std::move(then))
{
    qApp->installEventFilter(this);
    // A window on screen may have painted before this watcher existed and, idle, paints no more: ask it for
    // one. Going by the paint, not by the window being exposed, keeps the work off the way to the first picture.
    if (window->isVisible())
        window->update();
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == window) {
        qApp->removeEventFilter(this);
        Fire();
    }
    return false;
}

void AfterFirstPaint::Fire()
{
    if (fired)
        return;
    fired = true;
    // Queued: a paint in progress, and the updates already asked for, finish first.
    QMetaObject::invokeMethod(this, [this] { then(); }, Qt::QueuedConnection);
}
