#include "exam/mtext.h"

#include "course/wtext.h"
#include "widgets/richtext.h"

#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Where the natural width of a picture is kept in its character format.
constexpr int naturalWidthProperty = QTextFormat::UserProperty + 0;
constexpr int lineHeightPercent = 125;

QTextBlockFormat NormalParagraph()
{
    QTextBlockFormat format;
    format.setLineHeight(lineHeightPercent, QTextBlockFormat::ProportionalHeight);
    return format;
}

QTextBlockFormat PictureParagraph()
{
    QTextBlockFormat format;
    format.setAlignment(Qt::AlignCenter);
    format.setTopMargin(5);
    format.setBottomMargin(10);
    return format;
}

// The browser's own document would fall back to reading any local file its owner did not give it;
// this one asks the viewer and nothing else.
class ViewerDocument : public QTextDocument {
public:
    explicit ViewerDocument(MText *viewer) : QTextDocument(viewer), viewer(viewer) {}

protected:
    QVariant loadResource(int type, const QUrl &name) override { return viewer->loadResource(type, name); }

private:
    MText *viewer;
};

}  // namespace

MText::MText(QWidget *parent) : QTextBrowser(parent)
{
    setFrameShape(QFrame::NoFrame);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setDocument(new ViewerDocument(this));
    // Fitting rewrites picture formats on every resize; nothing of that is to be undone.
    document()->setUndoRedoEnabled(false);
    document()->setDefaultStyleSheet(QStringLiteral("pre {white-space: normal}"));
    document()->setDocumentMargin(20);

    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootWhenScrollable));
    scroller->setScrollerProperties(properties);

    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        if (RichText::OpenLink(url))
            emit LinkOpened(url);
    });
}

void MText::Show(WText *item)
{
    if (item)
        Show(item->name, item->page);
}

void MText::Show(const QString &title, const QString &body)
{
    images.clear();
    QString page = body;
    // A line break right before a preformatted block or a picture would only leave an empty line.
    static const QRegularExpression breakBefore(QStringLiteral("<br/?>\\s*<(pre|img)"));
    page.replace(breakBefore, QStringLiteral("<\\1"));
    setHtml(QStringLiteral("<h2 style='text-align: center;'>") + title.toHtmlEscaped() + QStringLiteral("</h2>")
            + page);
    CollectImages();

    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(NormalParagraph());
    MakeImageParagraphs();

    show();
    FitImages();
}

void MText::CollectImages()
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat())
                continue;
            // Equal pictures side by side share one fragment; each character is its own picture.
            for (int i = 0; i < fragment.length(); ++i) {
                QTextCursor cursor(document());
                cursor.setPosition(fragment.position() + i);
                images.append(cursor);
            }
        }
    }
}

void MText::MakeImageParagraphs()
{
    for (int i = 0; i < images.size(); ++i) {
        QTextCursor cursor = images[i];
        // A picture that already starts its paragraph gets no empty paragraph before it.
        if (cursor.atBlockStart())
            cursor.setBlockFormat(PictureParagraph());
        else
            cursor.insertBlock(PictureParagraph());
        // Pictures written side by side stay in the one centred paragraph.
        while (i + 1 < images.size() && images[i + 1].position() == images[i].position() + 1)
            ++i;
        QTextCursor after = images[i];
        after.setPosition(images[i].position() + 1);
        if (!after.atBlockEnd())
            after.insertBlock(NormalParagraph());
    }
}

QTextImageFormat MText::ImageFormat(int index) const
{
    QTextCursor cursor = images.value(index);
    if (cursor.isNull())
        return QTextImageFormat();
    cursor.setPosition(cursor.position() + 1);
    return cursor.charFormat().toImageFormat();
}

int MText::FittedWidth(int naturalWidth, int viewerWidth)
{
    return std::max(1, std::min(naturalWidth, viewerWidth - 42));
}

int MText::NaturalWidth(QTextImageFormat *format)
{
    if (format->hasProperty(naturalWidthProperty))
        return format->intProperty(naturalWidthProperty);
    const QVariant resource = document()->resource(QTextDocument::ImageResource, QUrl(format->name()));
    int width = 0;
    if (resource.canConvert<QImage>())
        width = resource.value<QImage>().width();
    else if (resource.canConvert<QPixmap>())
        width = resource.value<QPixmap>().width();
    if (width > 0)
        format->setProperty(naturalWidthProperty, width);
    return width;
}

void MText::FitImages()
{
    for (const QTextCursor &image : qAsConst(images)) {
        QTextCursor run = image;
        run.setPosition(image.position());
        run.setPosition(image.position() + 1, QTextCursor::KeepAnchor);
        QTextImageFormat format = run.charFormat().toImageFormat();
        if (!format.isValid())
            continue;
        const int natural = NaturalWidth(&format);
        if (natural <= 0)
            continue;  // not loadable: nothing to fit
        format.setQuality(100);
        format.setWidth(FittedWidth(natural, width()));
        format.clearProperty(QTextFormat::ImageHeight);  // the height follows the width
        run.setCharFormat(format);
    }
}

QVariant MText::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QVariant();
    const QString path = RichText::PicturePath(name, data);
    if (path.isEmpty()) {
        // An empty answer would make the layout read the file by itself; a blank pixel stops that.
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    QImage picture(path);
    if (picture.isNull())
        return QVariant();
    return picture;
}

void MText::resizeEvent(QResizeEvent *event)
{
    FitImages();
    QTextBrowser::resizeEvent(event);
}
