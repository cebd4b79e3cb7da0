#include "exam/wquestion.h"

#include "course/coursedoc.h"
#include "widgets/richtext.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace {

constexpr int maximumOptions = 4;

QLabel *RichLabel(const QString &html, QWidget *parent)
{
    auto *label = new QLabel(html, parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) { RichText::OpenLink(QUrl(link)); });
    return label;
}

}  // namespace

Qt::LayoutDirection WQuestion::TextDirection(const QString &html, Qt::LayoutDirection otherwise)
{
    // The first letter that has a direction decides, as a reader's eye would; numbers and marks do not.
    const QString plain = QTextDocumentFragment::fromHtml(html).toPlainText();
    for (const QChar c : plain) {
        switch (c.direction()) {
        case QChar::DirL:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return otherwise;
}

QChar WQuestion::Mark(Qt::LayoutDirection direction)
{
    return QChar(direction == Qt::RightToLeft ? 0x200F : 0x200E);
}

WQuestion::WQuestion(int number, const QJsonObject &question, const QDir &pictures, QWidget *parent)
    : QWidget(parent), id(CourseDoc::IdBytes(question.value(QLatin1String("_id")).toString()))
{
    // A malformed id still takes its 12 bytes, so the result stays readable to the service.
    id = id.leftJustified(12, '\0', true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 20, 0, 20);
    layout->setSpacing(15);

    // A question written in another script than the interface's keeps its own direction, so its number
    // stands at its start; text without letters follows the page.
    const Qt::LayoutDirection page = parent ? parent->layoutDirection() : Qt::RightToLeft;
    const QString desc = RichText::Safe(question.value(QLatin1String("desc")).toString(), pictures);
    const Qt::LayoutDirection questionDirection = TextDirection(desc, page);
    setLayoutDirection(questionDirection);
    text = RichLabel(QStringLiteral("<div>") + Mark(questionDirection) + QString::number(number)
                         + QStringLiteral(". ") + desc + QStringLiteral("</div>"),
                     this);
    layout->addWidget(text);

    const QJsonValue img = question.value(QLatin1String("img"));
    if (img.isString())
        AddPicture(img.toString(), pictures);

    auto *answers = new QWidget(this);
    answers->setObjectName(QStringLiteral("answers"));
    auto *grid = new QGridLayout(answers);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(answers);

    // Fisher-Yates over the four grid cells.
    int cells[maximumOptions] = {0, 1, 2, 3};
    for (int i = maximumOptions - 1; i > 0; --i)
        std::swap(cells[i], cells[QRandomGenerator::system()->bounded(i + 1)]);

    group = new QButtonGroup(this);
    group->setExclusive(true);
    const QJsonArray options = question.value(QLatin1String("opts")).toArray();
    for (int i = 0; i < options.size() && i < maximumOptions; ++i) {
        auto *row = new QWidget(answers);
        const QString option = RichText::Safe(options.at(i).toString(), pictures);
        // The option's button stands beside the start of its text, whichever way that text runs.
        const Qt::LayoutDirection optionDirection = TextDirection(option, questionDirection);
        row->setLayoutDirection(optionDirection);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        auto *radio = new QRadioButton(row);
        radio->setFixedWidth(20);
        group->addButton(radio, i);
        QLabel *label =
            RichLabel(QStringLiteral("<div>") + Mark(optionDirection) + option + QStringLiteral("</div>"), row);
        if (i == 0)
            label->setObjectName(QStringLiteral("answer"));
        // The option's text selects it too, as a radio button's own text would.
        label->setProperty("option", i);
        label->installEventFilter(this);
        rowLayout->addWidget(radio);
        rowLayout->addWidget(label, 1);
        grid->addWidget(row, cells[i] / 2, cells[i] % 2);
        positions.append(cells[i]);
    }
}

void WQuestion::AddPicture(const QString &name, const QDir &pictures)
{
    if (!CourseDoc::IsPlainName(name))
        return;
    const QPixmap pixmap(pictures.filePath(name));
    if (pixmap.isNull())
        return;
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("image"));
    picture->setPixmap(pixmap);
    picture->setScaledContents(true);
    picture->setMinimumSize(1, 1);
    // Never wider than the picture itself; narrower pages shrink it with its proportions kept.
    picture->setMaximumWidth(pixmap.width());
    picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    picture->setFixedHeight(pixmap.height());
    pictureSize = pixmap.size();
    picture->installEventFilter(this);
    static_cast<QVBoxLayout *>(layout())->addWidget(picture, 0, Qt::AlignHCenter);
}

bool WQuestion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == picture && event->type() == QEvent::Resize && pictureSize.width() > 0) {
        const int height = std::max(1, int(qint64(picture->width()) * pictureSize.height() / pictureSize.width()));
        if (picture->height() != height)
            picture->setFixedHeight(height);
    } else if (event->type() == QEvent::MouseButtonRelease && watched->property("option").isValid()) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (QAbstractButton *button = group->button(watched->property("option").toInt()))
                button->setChecked(true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

int WQuestion::Selected() const
{
    return group->checkedId();
}

void WQuestion::Clear()
{
    // An exclusive group never lets its last checked button go.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

QRadioButton *WQuestion::Option(int index) const
{
    return qobject_cast<QRadioButton *>(group->button(index));
}
