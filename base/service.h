#pragma once
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// What the program fixes about the course service: the endpoint, its query and the client block that
// starts every report and the course request. The environment overrides are read here and nowhere else.
namespace Service {

// The endpoint address without query, ending in "/": LUMORA_SERVICE when it is set and acceptable
// (https, or plain http to a loopback host), else the build's default.
QString BaseAddress();

// Base address + insert (for example "img/x.png" or "player/") + "?p=1&v=33&u=" + brandId.
QUrl Endpoint(const QString &insert = QString());

// A POST request to the endpoint with the octet-stream content type.
QNetworkRequest PostRequest();

// One length byte N, then N bytes: the 16-byte installation identifier and the build number (2 bytes).
QByteArray ClientBlock();

// Delivery host address template, %1 = host number, no scheme: LUMORA_DELIVERY or the build default.
QString DeliveryTemplate();

// The 16-byte installation identifier, made at the first call and kept in configs under "client".
// GUI thread only (it uses the store).
QByteArray InstallationId();

// What the answer to "player/" ("<minimum>-<latest>" build numbers) asks of a player of build `build`;
// anything else asks nothing.
enum class Update { None, Available, Required };
Update UpdateFor(const QByteArray &answer, int build);

}  // namespace Service
