#pragma once
// One question of the exam page: its number and text, an optional picture, and up to four options in
// a new random arrangement each time it is built. Button ids are the options' indexes in `opts`, so
// the answer never depends on where an option was shown. It takes the page's direction from its parent
// unless its own text runs the other way. GUI thread only.
#include <QByteArray>
#include <QDir>
#include <QJsonObject>
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QRadioButton;

class WQuestion : public QWidget {
    Q_OBJECT
public:
    WQuestion(int number, const QJsonObject &question, const QDir &pictures, QWidget *parent = nullptr);

    QByteArray Id() const { return id; }
    // The index in `opts` of the chosen option, -1 when none is chosen.
    int Selected() const;
    void Clear();

    int OptionCount() const { return positions.size(); }
    QRadioButton *Option(int index) const;
    // Grid position (row * 2 + column) where option `index` is shown.
    int Position(int index) const { return positions.value(index, -1); }
    QLabel *Text() const { return text; }

    // The direction of a rich-text fragment by its first letter; `otherwise` when it has none.
    static Qt::LayoutDirection TextDirection(const QString &html, Qt::LayoutDirection otherwise);
    // U+200E before left-to-right text, U+200F before right-to-left text.
    static QChar Mark(Qt::LayoutDirection direction);
    QLabel *Picture() const { return picture; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void AddPicture(const QString &name, const QDir &pictures);

    QByteArray id;
    QButtonGroup *group;
    QLabel *text;
    QLabel *picture = nullptr;
    QSize pictureSize;
    QVector<int> positions;
};
