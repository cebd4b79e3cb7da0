/*
 * Builds help and support page addresses from the language-specific site base.
 */
#include "base/site.h"

QString siteBase;

QString SiteUrl(const QString &path)
{
    return QStringLiteral("https://") + siteBase + path;
}
