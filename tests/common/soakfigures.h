#pragma once
// What the soak tests share: the seed that picks the faults, and the line that counts them.
#include <QMap>
#include <QString>

namespace soakfigures {

// LUMORA_SOAK_SEED, or fallback when it is not set; printed with how to repeat the run.
quint32 Seed(quint32 fallback, const char *test);
// "3 cut, 2 404, ..." for the faults the hosts gave; total receives their sum.
QString Counts(const QMap<QString, int> &injected, int *total);

}  // namespace soakfigures
