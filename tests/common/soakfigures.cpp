/*
 * Picks a soak run's seed from LUMORA_SOAK_SEED or the fallback and prints it at once, and turns
 * per-fault injection counts into one summary line plus their total.
 */
#include "tests/common/soakfigures.h"

#include <QStringList>
#include <cstdio>

namespace soakfigures {

quint32 Seed(quint32 fallback, const char *test)
{
    const QByteArray given = qgetenv("LUMORA_SOAK_SEED");
    // A fixed seed keeps the default run repeatable; other seeds explore further.
    const quint32 seed = given.isEmpty() ? fallback : given.toUInt();
    std::printf("%s seed %u (LUMORA_SOAK_SEED=%u repeats this run)\n", test, seed, seed);
    std::fflush(stdout);
    return seed;
}

QString Counts(const QMap<QString, int> &injected, int *total)
{
    QStringList counts;
    *total = 0;
    // QMap walks its keys in sorted order, so faults appear alphabetically.
    for (auto it = injected.cbegin(); it != injected.cend(); ++it) {
        counts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        *total += it.value();
    }
    return counts.join(QStringLiteral(", "));
}

}  // namespace soakfigures
