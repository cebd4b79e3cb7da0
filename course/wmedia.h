#pragma once
// A video or audio row and its record: sizes and host masks of the two file variants, the picture,
// the chapters and the course folder; the variant helpers the player and the downloads use.
// Built on the GUI thread and not changed afterwards; the decoder gets a copy (MediaRef).
#include "base/mediaref.h"
#include "course/wcontent.h"

#include <QDir>
#include <QJsonArray>
#include <QVector>

class QMenu;

class WMedia : public WContent {
    Q_OBJECT
public:
    struct Chapter {
        QString name;
        int time = 0;
    };
    // One caption language of the item and its WebVTT file in <course folder>/data.
    struct CaptionFile {
        QString lang;
        QString file;
    };

    WMedia(SCourse *pane, const QJsonObject &entry, int number, const QDir &folder, QWidget *parent = nullptr);

    // The variant in use: 1 (low complexity) when the setting asks for it and the item has one, else 0.
    int Variant() const;
    // "<24 hex>.nolt" or "<24 hex>L.nolt", and the same in the course folder.
    QString FileName(int variant) const;
    QString FileName() const { return FileName(Variant()); }
    QString FilePath(int variant) const { return folder.filePath(FileName(variant)); }
    QString FilePath() const { return FilePath(Variant()); }
    // Container length of the variant in use, as the document states it.
    int ExpectedLength() const { return sizes[Variant()]; }
    // Delivery hosts of the variant in use; a mask below 1 means host 0 alone.
    int HostMask() const;
    // <course folder>/data/<picture>; empty when there is none or it is not a plain file name.
    QString PicturePath() const;
    // <course folder>/data/<file> of a caption language; empty for an index out of range.
    QString CaptionPath(int index) const;
    // What the decoder copies when it opens the item.
    MediaRef Ref();

    // The entries that apply to the file on disk right now; null when there are none. The caller owns it.
    QMenu *BuildMenu();
    // Shows the menu at a global position (nothing when it has no entry).
    void Menu(const QPoint &globalPos);

    bool audio;              // `type` is "aud"
    int sizes[2] = {0, 0};   // `size`: normal and low-complexity container lengths (0: no such variant)
    int hosts[2] = {0, 0};   // `cdn`: delivery-host masks of the two variants
    QString picture;         // `img`
    QDir folder;             // the course folder
    QVector<Chapter> chapters;  // `items`
    QVector<CaptionFile> captions;  // `subs`, plain file names only, one file a language

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ConfirmDelete();
    void ReadCaptions(const QJsonArray &subs);
};
