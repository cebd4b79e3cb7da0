#pragma once
// The rows of "configs": the settings (store/settings.h), the installation id and the version row. Values
// are the stored bytes (UTF-8 text, decimal digits for numbers). GUI thread only.
#include <QByteArray>
#include <QPair>
#include <QString>
#include <QVector>

namespace Store {
namespace Configs {

// Every row as (key, value); false, with none, when the store failed.
bool All(QVector<QPair<QString, QByteArray>> *rows);
// The value under key; false when there is no row or the store failed.
bool Value(const QString &key, QByteArray *value);
// Stores value under key, replacing the row before; false when the store refused (the old row stays).
bool Put(const QString &key, const QByteArray &value);

}  // namespace Configs
}  // namespace Store
