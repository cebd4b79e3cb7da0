/*
 * Shows one error report at a time on a centred panel. Show maps the report's kind, through two
 * tables and a few special cases, to a message, an icon and a button mask. ShowPlain applies the
 * mask to the foot and buttons; ShowWithHelp and ShowUpdate also show the help button and remember
 * its anchor, which HelpUrl and OpenHelp later turn into an address. Button clicks are passed on
 * as this widget's signals.
 */
#include "widgets/merror.h"

#include "base/platform.h"
#include "base/site.h"
#include "base/playerror.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

const char errorIcon[] = ":/img/error.svg";
const char noticeIcon[] = ":/img/errory.svg";
const int iconSide = 80;

// Reports whose message is a translated key with at most the value in it, and what they show.
struct Kind {
    int kind;
    const char *key;
    bool withValue;
    const char *helpAnchor;  // nullptr: no help button
    // Button bits from MError::Mask; an entry with a helpAnchor shows the foot even when this is
    // 0, because ShowWithHelp adds MaskFoot.
    int mask;
};

const Kind kinds[] = {
    {ErrAudio, QT_TRANSLATE_NOOP("MError", "App Aduio %1."), true, "settings#aud-err", 0},
    {ErrExamGate, QT_TRANSLATE_NOOP("MError", "App Exam."), false, nullptr, MError::MaskExam},
    {ErrFileOpen, QT_TRANSLATE_NOOP("MError", "File Open %1."), true, "errors#fopen", MError::MaskRetry},
    {ErrFileRead, QT_TRANSLATE_NOOP("MError", "File Read %1."), true, "errors#fread", MError::MaskRetry},
    {ErrFileWrite, QT_TRANSLATE_NOOP("MError", "File Write %1."), true, "errors#fwrite", MError::MaskRetry},
    {ErrNoHost, QT_TRANSLATE_NOOP("MError", "DL Unknown."), false, nullptr, 0},
    {ErrIncomplete, QT_TRANSLATE_NOOP("MError", "DL Incomplete."), false, nullptr, 0},
};

// Reports that ask for a newer build; their button leads to the download page.
struct UpdateKind {
    int kind;
    const char *key;
};

const UpdateKind updateKinds[] = {
    {ErrUpdateAvailable, QT_TRANSLATE_NOOP("MError", "App UpNew.")},
    {ErrUpdateRequired, QT_TRANSLATE_NOOP("MError", "App UpReq.")},
    {ErrNewerFile, QT_TRANSLATE_NOOP("MError", "DL UpReq.")},
};

}  // namespace

MError::MError(QWidget *parent) : QFrame(parent)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *inner = new QWidget(this);
    // The inner panel is capped at 350 by 210 and ignores its contents' size hint, so it takes
    // whatever room the layout gives, up to that cap.
    inner->setMaximumSize(350, 210);
    inner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    outer->addWidget(inner);

    icon = new QLabel(inner);
    icon->setAlignment(Qt::AlignHCenter);
    message = new QLabel(inner);
    message->setWordWrap(true);
    message->setStyleSheet(QStringLiteral("font-size: 14px"));
    message->setAlignment(Qt::AlignCenter);
    // Texts may carry outside input (a drive, a server's words): never interpret them as markup.
    message->setTextFormat(Qt::PlainText);

    foot = new QFrame(inner);
    foot->setObjectName(QStringLiteral("Foot"));
    auto *footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(5, 0, 5, 0);
    auto *bar = new QFrame(foot);
    bar->setObjectName(QStringLiteral("Btns"));
    bar->setCursor(Qt::PointingHandCursor);
    footRow->addWidget(bar);
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(1);
    redownload = new QPushButton(tr("Redownload"), bar);
    retry = new QPushButton(tr("Retry"), bar);
    exam = new QPushButton(tr("Go to Exam"), bar);
    help = new QPushButton(bar);
    // The buttons keep this order from left to right; each report decides which of them are
    // visible.
    for (QPushButton *button : {redownload, retry, exam, help})
        buttons->addWidget(button);
    connect(redownload, &QPushButton::clicked, this, &MError::Redownload);
    connect(retry, &QPushButton::clicked, this, &MError::Retry);
    connect(exam, &QPushButton::clicked, this, &MError::GoToExam);
    connect(help, &QPushButton::clicked, this, &MError::OpenHelp);

    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(15);
    // The stretches above and below keep the column vertically centred.
    column->addStretch();
    column->addWidget(icon);
    column->addWidget(message);
    column->addWidget(foot);
    column->addStretch();
    // Starts hidden; the first Show makes it visible.
    hide();
}

void MError::Show(int kind, int value, const QString &text)
{
    // Hiding leaves the message, icon and anchor as they were, so the getters still return the
    // last report.
    if (kind == ErrStopped) {
        hide();
        return;
    }
    // Only an available update gets the notice picture; every other report, including a required
    // update, gets the error picture.
    SetIcon(QLatin1String(kind == ErrUpdateAvailable ? noticeIcon : errorIcon));

    // Update kinds are matched before the table and the range test, so they always get the
    // download button.
    for (const UpdateKind &k : updateKinds) {
        if (k.kind == kind) {
            ShowUpdate(tr(k.key));
            return;
        }
    }
    for (const Kind &k : kinds) {
        if (k.kind != kind)
            continue;
        QString msg = tr(k.key);
        // The translated text's %1 takes the value; for example, "File Open %1." with value 2
        // reads "File Open 2.".
        if (k.withValue)
            msg = msg.arg(value);
        if (k.helpAnchor)
            ShowWithHelp(msg, k.mask, tr("Err Help"), QLatin1String(k.helpAnchor));
        else
            ShowPlain(msg, k.mask);
        return;
    }
    // Kinds found in either table have already returned, so only the remaining kinds reach this
    // chain, in this order.
    if (kind == ErrFileSpace) {
        // One pass, so a "%" in the drive text is never taken for a place marker.
        ShowWithHelp(tr("File Space %1 < %2.").arg(text, QString::number(value)), MaskRetry, tr("Err Help"),
                     QStringLiteral("errors#fspace"));
    } else if (kind >= ErrPlayFirst) {
        // Playback errors carry a negative code; shown positive (qint64: negating INT_MIN must not overflow).
        const QString code = QStringLiteral("%1-%2").arg(kind).arg(-qint64(value));
        // For example, a value of -12 shows as the kind followed by "-12".
        ShowPlain(tr("App Play %1.").arg(code), MaskRetry | MaskRedownload);
    } else if (!text.isEmpty()) {
        // Free text with no known kind is shown with no buttons.
        ShowPlain(text, 0);
    } else {
        // For example, kind 3 with value 7 reads "Unknown Error 3-7." in the key's form.
        ShowPlain(tr("Unknown Error %1-%2.").arg(QString::number(kind), QString::number(value)), 0);
    }
}

QString MError::MessageText() const
{
    return message->text();
}

QString MError::HelpUrl() const
{
    return SiteUrl(QStringLiteral("/player/help/") + helpAnchor);
}

void MError::ShowPlain(const QString &text, int mask)
{
    // Any set bit shows the foot; MaskFoot alone shows it with no action button.
    foot->setVisible(mask != 0);
    message->setText(text);
    // Every report starts without help. ShowWithHelp shows it again afterwards, which is why it
    // calls ShowPlain first.
    help->hide();
    helpAnchor.clear();
    // Each masked bit converts to true when it is set.
    retry->setVisible(mask & MaskRetry);
    redownload->setVisible(mask & MaskRedownload);
    exam->setVisible(mask & MaskExam);
    show();
}

void MError::ShowWithHelp(const QString &text, int mask, const QString &title, const QString &anchor)
{
    ShowPlain(text, mask | MaskFoot);
    help->setText(title);
    help->show();
    helpAnchor = anchor;
}

void MError::ShowUpdate(const QString &text)
{
    // With the anchor "../#p1", HelpUrl builds "/player/help/../#p1"; MaskFoot alone leaves only
    // the help button in the foot.
    ShowWithHelp(text, MaskFoot, tr("App DL"), QStringLiteral("../#p%1").arg(1));
}

void MError::SetIcon(const QString &path)
{
    iconPath = path;
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels; with a ratio of 2 it is 160 by 160, and the pixmap's
    // ratio of 2 lays it out at 80 by 80.
    QImage image(QSize(iconSide, iconSide) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A missing picture leaves the icon empty rather than failing the report.
    if (QFile::exists(path)) {
        QSvgRenderer renderer(path);
        QPainter painter(&image);
        renderer.render(&painter);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    icon->setPixmap(pixmap);
}

void MError::OpenHelp()
{
    const QString url = HelpUrl();
    emit HelpOpened(url);
    Platform::OpenUrl(url);
}
