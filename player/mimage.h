#pragma once
#include <QDir>
#include <QFrame>
#include <QPixmap>

// Still-picture viewer for audio items and an open course: the picture centred over a blurred,
// enlarged copy of itself. GUI thread only.
class MImage : public QFrame {
public:
    explicit MImage(QWidget *parent = nullptr);

    void SetFolder(const QString &folder);
    // Loads the picture from the folder and shows the viewer; a name that is empty or cannot be
    // loaded hides it.
    void SetImage(const QString &name);

    const QPixmap &Picture() const { return picture; }
    const QPixmap &Blurred() const { return blurred; }

    // Where the blurred copy and the picture go in a viewer of the given size.
    static QRect BackdropRect(const QSize &size);
    static QRect PictureRect(const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QDir folder;
    QPixmap picture;
    QPixmap blurred;
};
