#pragma once
// Stands in for the desktop's browser and mail program: registered with QDesktopServices::setUrlHandler
// for a scheme (slot "Open"), it keeps the addresses the program asked to open instead of starting one.
#include <QList>
#include <QObject>
#include <QUrl>

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl &url) { urls << url; }
};
