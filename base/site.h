#pragma once
#include <QString>

// Help site host, a slash and the two-letter language code; set once at start-up.
extern QString siteBase;

// "https://" + siteBase + path, for help and support pages.
QString SiteUrl(const QString &path);
