/*
 * Draws one queued download as a row: a delete button, a name elided to a fixed width, a
 * percentage, and a spinner and error icon made on first need. SDownloads drives the row through
 * ShowBusy, SetPercent and ShowState, and reads back the stored error code to choose the next row.
 * The delete button asks the owning pane to remove the row. Once ShowCourseGone has turned the row
 * into a notice, the same button only hides it.
 */
#include "download/wdownload.h"

#include "download/sdownloads.h"
#include "widgets/bbutton.h"
#include "widgets/wload.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

namespace {

// A name shortened against the font it is drawn with: the style sheet sets that font only when the
// row is polished, after construction, and may change it later.
class ElidedName : public QLabel {
public:
    // The full text and the pixel width are kept so the label can be elided again whenever its
    // font changes.
    ElidedName(const QString &full, int width, QWidget *parent) : QLabel(parent), full(full), width(width)
    {
        setTextFormat(Qt::PlainText);  // the publisher's name, never markup
        Elide();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            Elide();
    }

private:
    // elidedText cuts the text at the right with an ellipsis so it fits width pixels in the
    // current font; text that fits stays whole.
    void Elide() { setText(fontMetrics().elidedText(full, Qt::ElideRight, width)); }

    const QString full;
    const int width;
};

}  // namespace

WDownload::WDownload(SDownloads *owner, qint64 id, const QByteArray &lid, const QByteArray &cid,
                     const QByteArray &mid, int low, qint64 size, const QString &name, QWidget *parent)
    : QWidget(parent), id(id), lid(lid), cid(cid), mid(mid), low(low), size(size), name(name), owner(owner)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    deleteButton = new BButton(QStringLiteral("close"), tr("Delete"), 10, 14, 14, 0, this);
    nameLabel = new ElidedName(name, kNameWidth, this);
    nameLabel->setToolTip(name);
    percentLabel = new QLabel(this);
    layout->addWidget(deleteButton);
    layout->addWidget(nameLabel);
    layout->addStretch();
    layout->addWidget(percentLabel);
    connect(deleteButton, &BButton::clicked, this, [this] {
        if (notice)
            hide();  // the entry is gone already; the note only needed reading
        else
            this->owner->RemoveDownload(this);
    });
}

QString WDownload::FileName() const
{
    // Example: mid bytes 01 AB with low set give "01abL.nolt", and without low "01ab.nolt".
    return QString::fromLatin1(mid.toHex()) + (low ? QStringLiteral("L") : QString()) + QStringLiteral(".nolt");
}

void WDownload::ShowBusy()
{
    if (errorIcon)
        errorIcon->hide();
    // The spinner is made once and appended at the row's end; later transfers only reset its
    // progress.
    if (!spinner) {
        spinner = new WLoad(this, 14, 2, 0, QColor(QStringLiteral("#FFF")));
        layout()->addWidget(spinner);
    }
    spinner->SetProgress(0);
}

void WDownload::ShowState(int code, int detail)
{
    if (spinner)
        spinner->Stop();
    if (errorIcon)
        errorIcon->hide();
    // The code is kept as the row's error even when it is 0 or -1, so StartNext treats those rows
    // as eligible and rows with positive codes as blocked.
    error = code;
    if (code <= 0)
        return;
    if (!errorIcon) {
        errorIcon = new QLabel(this);
        errorIcon->setPixmap(QIcon(QStringLiteral(":/img/error.svg")).pixmap(16, 16));
        errorIcon->setFixedSize(16, 18);
        errorIcon->setContentsMargins(0, 0, 0, 2);
        layout()->addWidget(errorIcon);
    }
    errorIcon->show();
    // Codes 1 to 3 get their own tooltip, with detail as the file's error number for 2 and 3;
    // other positive codes show the icon with whatever tooltip it had.
    if (code == 1)
        errorIcon->setToolTip(tr("File Space."));
    else if (code == 2)
        errorIcon->setToolTip(tr("File Open %1.").arg(detail));
    else if (code == 3)
        errorIcon->setToolTip(tr("File Write %1.").arg(detail));
}

void WDownload::SetPercent(int percent)
{
    percentLabel->setText(QString::number(percent) + QLatin1Char('%'));
}

void WDownload::ResetError()
{
    error = 0;
    if (errorIcon)
        errorIcon->hide();
}

void WDownload::ShowCourseGone()
{
    if (spinner)
        spinner->Stop();
    if (errorIcon)
        errorIcon->hide();
    percentLabel->hide();
    nameLabel->hide();
    notice = new QLabel(tr("Course Gone %1.").arg(name), this);
    notice->setTextFormat(Qt::PlainText);  // the name is the publisher's text, never markup
    notice->setWordWrap(true);
    notice->setObjectName(QStringLiteral("error"));
    // Inserted after the delete button with stretch 1, so the notice takes the name's place and
    // wraps; the delete button's handler sees notice and only hides the row.
    static_cast<QHBoxLayout *>(layout())->insertWidget(1, notice, 1);
    deleteButton->setToolTip(tr("Dismiss"));
}
