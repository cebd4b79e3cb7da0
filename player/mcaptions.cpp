/*
 * Paints the caption layer. SetTime asks the captions which cues are active at a millisecond, and
 * only a changed set triggers Relayout. Relayout builds one QTextLayout per cue line, plus the
 * notice, from the bottom up, and stops once the top is reached. paintEvent draws a rounded dark
 * box behind each wrapped row, then the text over it, and records the union of the boxes. Text
 * size, gaps and padding all scale with the widget's height through TextPixelSize, so every resize
 * lays everything out again.
 */
#include "player/mcaptions.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {

const QColor kText(255, 255, 255);
const QColor kNoticeText(255, 214, 102);
const QColor kBox(0, 0, 0, 184);  // dark enough for white text on a white picture

}  // namespace

MCaptions::MCaptions(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the page handles clicks, drags and hovering
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    noticeTimer.setSingleShot(true);
    noticeTimer.setInterval(kNoticeMs);
    connect(&noticeTimer, &QTimer::timeout, this, [this] {
        notice.clear();
        Relayout();
    });
    hide();
}

MCaptions::~MCaptions() = default;

int MCaptions::TextPixelSize(int rectHeight)
{
    // The text is 5% of the height, never below 11 px: a 720 px rectangle gives 36 px, while a 200
    // px one would give 10 and is raised to 11.
    return std::max(11, qRound(rectHeight * 0.05));
}

void MCaptions::SetCaptions(const Captions &next)
{
    captions = next;
    active.clear();
    // The shown set is emptied and the time moved before the first cue, so the next SetTime
    // compares against nothing and lays out afresh.
    time = -1;
    Relayout();
}

void MCaptions::Clear()
{
    SetCaptions(Captions());
}

void MCaptions::SetTime(qint64 ms)
{
    time = ms;
    const QVector<int> now = captions.ActiveAt(ms, kMaxShownCues);
    // When the same cues are active as before, nothing is laid out or repainted, which keeps
    // per-picture calls cheap.
    if (now == active)
        return;
    active = now;
    Relayout();
}

void MCaptions::SetBottomReserve(int pixels)
{
    // A negative reserve counts as 0, and an unchanged one costs no relayout.
    pixels = std::max(0, pixels);
    if (pixels == bottomReserve)
        return;
    bottomReserve = pixels;
    Relayout();
}

void MCaptions::ShowNotice(const QString &text)
{
    notice = text;
    // Restarting the single-shot timer gives each new notice the full kNoticeMs; when it fires,
    // the notice is cleared and the layer laid out again.
    noticeTimer.start();
    Relayout();
}

QStringList MCaptions::ShownTexts() const
{
    QStringList texts;
    for (int i : active)
        texts.append(captions.Cues().at(i).PlainText());
    return texts;
}

std::unique_ptr<QTextLayout> MCaptions::MakeLayout(const QVector<CaptionRun> &line, bool rightToLeft,
                                                   qreal width) const
{
    // The size comes from the same formula Relayout uses for its gaps, so the row spacing here
    // matches the spacing between layouts there.
    const int pixels = TextPixelSize(height());
    QFont font(QStringLiteral("qvfont"));
    font.setPixelSize(pixels);
    QString text;
    QVector<QTextLayout::FormatRange> formats;
    // Runs are concatenated, each with a format range at its start offset: runs "Hi " and "there"
    // give ranges (0,3) and (3,5).
    for (const CaptionRun &run : line) {
        QTextLayout::FormatRange range;
        range.start = text.size();
        range.length = run.text.size();
        range.format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        range.format.setFontItalic(run.italic);
        formats.append(range);
        text += run.text;
    }
    auto layout = std::make_unique<QTextLayout>(text, font);
    layout->setFormats(formats);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout->setTextOption(option);
    // Wrapped lines get their own boxes, with room for the padding between them.
    const qreal gap = pixels * 0.24;
    qreal y = 0;
    layout->beginLayout();
    // Each row is placed at y and y then advances by its height plus the gap, so the last row's
    // bottom is the layout's height with no trailing gap.
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += row.height() + gap;
    }
    layout->endLayout();
    return layout;
}

void MCaptions::Relayout()
{
    // Screen readers (and the end-to-end test) read what shows from the layer's accessible name.
    setAccessibleName(notice.isEmpty() ? ShownTexts().join(QLatin1Char('\n')) : notice);
    layouts.clear();
    const int w = width(), h = height();
    // A zero-sized layer lays nothing out, but it still updates the accessible name and schedules
    // a repaint.
    if (w > 0 && h > 0) {
        // Lines take 90% of the width; (w - lineWidth) / 2 in place leaves 5% on each side.
        const qreal lineWidth = w * 0.9;
        const QVector<CaptionCue> &cues = captions.Cues();
        // Bottom up: the notice, then the last line sits at the bottom margin, each earlier one above it.
        // Lines that would start above the layer are never laid out: a file of a thousand lines in one cue
        // costs no more than a screenful.
        const int pixels = TextPixelSize(h);
        const qreal gap = pixels * 0.24;
        // The lowest line ends above whichever is larger, a 5% margin or the reserve plus a gap:
        // with h 720, text 36 px, gap 8.64 and reserve 60, bottom = 720 - max(36, 68.64) = 651.36.
        qreal bottom = h - std::max(h * 0.05, bottomReserve + gap);
        // Sets each layout so its last row ends at bottom, then moves bottom up by the layout's
        // height and a gap; it returns false once bottom has reached the layer's top.
        auto place = [&](std::unique_ptr<QTextLayout> layout) {
            const int rows = layout->lineCount();
            const qreal height = rows ? layout->lineAt(rows - 1).rect().bottom() : 0;
            bottom -= height;
            layout->setPosition(QPointF((w - lineWidth) / 2, bottom));
            bottom -= gap;
            layouts.push_back(std::move(layout));
            return bottom > 0;
        };
        // The notice, when there is one, is placed first and so sits lowest, with its direction
        // taken from its own text.
        bool room = notice.isEmpty() || place(MakeLayout({{notice, false, true}}, notice.isRightToLeft(), lineWidth));
        // Walks from the latest active cue and its last line upward; once room is false, no
        // further layouts are built.
        for (auto cue = active.crbegin(); room && cue != active.crend(); ++cue) {
            const CaptionCue &shown = cues.at(*cue);
            for (auto line = shown.lines.crbegin(); room && line != shown.lines.crend(); ++line)
                room = place(MakeLayout(*line, shown.rightToLeft, lineWidth));
        }
        std::reverse(layouts.begin(), layouts.end());  // top to bottom, the notice last
    }
    update();
}

void MCaptions::paintEvent(QPaintEvent *)
{
    // The area is reset on every paint, so it stays empty when nothing is laid out.
    paintedArea = QRect();
    if (layouts.empty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int pixels = TextPixelSize(height());
    const qreal padX = pixels * 0.35, padY = pixels * 0.12;
    const bool withNotice = !notice.isEmpty();
    for (size_t i = 0; i < layouts.size(); ++i) {
        const QTextLayout &layout = *layouts[i];
        // After the reversal in Relayout, the notice is the last layout, but only while a notice
        // is set.
        const bool isNotice = withNotice && i + 1 == layouts.size();
        for (int r = 0; r < layout.lineCount(); ++r) {
            const QRectF text = layout.lineAt(r).naturalTextRect().translated(layout.position());
            // Each row gets its own box, padded by 35% of the text size sideways and 12%
            // vertically.
            const QRectF box = text.adjusted(-padX, -padY, padX, padY);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kBox);
            painter.drawRoundedRect(box, padY * 1.5, padY * 1.5);
            paintedArea |= box.toAlignedRect();
        }
        painter.setPen(isNotice ? kNoticeText : kText);
        // The text of a layout is drawn after all of its boxes, so no box covers it.
        layout.draw(&painter, QPointF());
    }
}

void MCaptions::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Text size, widths and the bottom margin all follow the new size, so the layout is rebuilt.
    Relayout();
}
