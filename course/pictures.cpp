#include "course/pictures.h"

#include "base/service.h"
#include "course/coursedoc.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrl>

CoursePictures::CoursePictures(QNetworkAccessManager *network, QObject *parent) : QObject(parent), network(network)
{
}

void CoursePictures::FetchAll(const QJsonArray &items)
{
    for (const QString &name : CourseDoc::PictureNames(items))
        Fetch(name);
}

void CoursePictures::Fetch(const QString &name, std::function<void()> done)
{
    if (!CourseDoc::IsPlainName(name) || folder.exists(name)) {
        if (done)
            done();
        return;
    }
    const QString target = folder.filePath(name);
    if (inFlight.contains(target)) {  // items sharing a picture wait for the one request
        inFlight[target].append(std::move(done));
        return;
    }
    inFlight[target].append(std::move(done));
    // "#", "?" and "%" would end or change the path; the name is one path segment.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(name));
    QNetworkReply *reply = network->get(QNetworkRequest(Service::Endpoint(QStringLiteral("img/") + segment)));
    connect(reply, &QNetworkReply::finished, this, [this, reply, target] {
        if (reply->error() == QNetworkReply::NoError) {
            // Written under a temporary name first, so a failed write never leaves half a picture.
            QSaveFile file(target);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(reply->readAll());
                if (file.commit())
                    emit Arrived();
            }
        }
        for (const auto &done : inFlight.take(target))
            if (done)
                done();
    });
}
