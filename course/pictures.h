#pragma once
// The pictures an open course names (its cover, chapters, questions, rich texts), fetched from the course
// service's "img/" into the course's data folder, one request per picture however many wait for it.
// GUI thread only.
#include <QDir>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkAccessManager;

class CoursePictures : public QObject {
    Q_OBJECT
public:
    explicit CoursePictures(QNetworkAccessManager *network, QObject *parent = nullptr);

    // The data folder of the course that opens now; pictures still on their way land where they were asked.
    void SetFolder(const QDir &data) { folder = data; }
    // Fetches every picture an item list names (chapters and questions first).
    void FetchAll(const QJsonArray &items);
    // Makes sure data/<name> exists, fetching it if needed; then runs done, also when that failed.
    void Fetch(const QString &name, std::function<void()> done = {});

signals:
    // A picture was written: what shows may use it now.
    void Arrived();

private:
    QNetworkAccessManager *network;
    QDir folder;
    // Pictures on their way, by target file, with everyone waiting for each.
    QMap<QString, QList<std::function<void()>>> inFlight;
};
