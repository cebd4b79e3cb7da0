#pragma once
// The text viewer: a text item's page with a centred title, its pictures in centred paragraphs fitted
// to the viewer's width on every resize, kinetic scrolling, and links handed to the system browser.
// Read-only; keeps nothing in the store. GUI thread only.
#include <QDir>
#include <QList>
#include <QTextBrowser>
#include <QTextCursor>

class WText;

class MText : public QTextBrowser {
    Q_OBJECT
public:
    explicit MText(QWidget *parent = nullptr);

    // Pictures are read from this folder only (the open course's data folder).
    void SetDataFolder(const QDir &folder) { data = folder; }
    QDir DataFolder() const { return data; }

    // Replaces the content with the item's page and shows the viewer.
    void Show(WText *item);
    void Show(const QString &title, const QString &body);

    // The image fragments of the present document in document order; each cursor sits just before
    // its picture and follows later edits.
    const QList<QTextCursor> &Images() const { return images; }
    // The picture's format as the document holds it now.
    QTextImageFormat ImageFormat(int index) const;

    // Fits every picture to the viewer: never wider than its natural width or the viewer minus 42 px.
    void FitImages();

    // The widest a picture may be shown in a viewer of this width.
    static int FittedWidth(int naturalWidth, int viewerWidth);

    QVariant loadResource(int type, const QUrl &name) override;

signals:
    // A link the user activated was handed to the system browser.
    void LinkOpened(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CollectImages();
    void MakeImageParagraphs();
    int NaturalWidth(QTextImageFormat *format);

    QDir data;
    QList<QTextCursor> images;
};
