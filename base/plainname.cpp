/*
 * Tells whether a name can be joined to a folder without leaving it.
 */
#include "base/plainname.h"

bool IsPlainName(const QString &name)
{
    // A NUL character is rejected as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && name != QLatin1String(".") && name != QLatin1String("..");
}
