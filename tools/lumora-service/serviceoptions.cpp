/*
 * Turns the service's command line into ServiceOptions fields. QCommandLineParser declares and
 * splits the options, the local helpers check numbers and wait rules, and Parse copies each given
 * value over the field's default. Parsing stops at the first unusable option and leaves a message
 * in *error; fields set before that point keep their new values. A --help request returns success
 * with only helpText filled.
 */
#include "serviceoptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// toInt fails on empty or non-numeric text and on values outside int; the range check then bounds
// the result, so "70000" for the port is refused.
bool ParseInt(const QString &text, int minimum, int maximum, int *out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// Leaves *out alone when the option is not given.
bool ParseIntOption(const QCommandLineParser &parser, const QString &name, int minimum, int maximum, int *out,
                    QString *error)
{
    // parser.value gives the last occurrence when an option is repeated, so the last one given is
    // the one checked.
    if (!parser.isSet(name) || ParseInt(parser.value(name), minimum, maximum, out))
        return true;
    *error = QStringLiteral("--%1 needs a number from %2 to %3").arg(name).arg(minimum).arg(maximum);
    return false;
}

bool ParseWaitRule(const QString &rule, ServiceOptions *options, QString *error)
{
    // EXAM must be exactly 24 lower-case hex digits or "*", and SECONDS one to nine digits, so the
    // number never has a sign and always fits; upper-case hex does not match.
    static const QRegularExpression form(QStringLiteral("^(\\*|[0-9a-f]{24})=([0-9]{1,9})$"));
    const QRegularExpressionMatch match = form.match(rule);
    if (!match.hasMatch()) {
        *error = QStringLiteral("--wait takes EXAM=SECONDS with EXAM as 24 lower-case hex digits or *, not \"%1\"")
                     .arg(rule);
        return false;
    }
    const qint64 seconds = match.captured(2).toLongLong();
    // Repeating a rule for the same exam, or repeating "*", keeps the last value, since
    // QHash::insert replaces. fromHex turns the 24 digits into the 12-byte key that examWaits
    // uses.
    if (match.captured(1) == QLatin1String("*"))
        options->defaultWait = seconds;
    else
        options->examWaits.insert(QByteArray::fromHex(match.captured(1).toLatin1()), seconds);
    return true;
}

}  // namespace

bool ServiceOptions::Parse(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference course service for Lumora's tests."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address")},
        {QStringLiteral("port"), QStringLiteral("Port; 0 picks a free one (default 8180)."), QStringLiteral("port")},
        {QStringLiteral("base"), QStringLiteral("Path of the endpoint (default /)."), QStringLiteral("path")},
        {QStringLiteral("brand"), QStringLiteral("Accepted value of the u query (default 4c756d6f7261506c61796572)."),
         QStringLiteral("id")},
        {QStringLiteral("course"), QStringLiteral("Course folder holding course.json and data/; repeatable."),
         QStringLiteral("folder")},
        {QStringLiteral("db"), QStringLiteral("SQLite file for received reports (default lumora-service.db)."),
         QStringLiteral("file")},
        {QStringLiteral("min-build"), QStringLiteral("Minimum supported build of the version answer (default 33)."),
         QStringLiteral("n")},
        {QStringLiteral("latest-build"), QStringLiteral("Latest build of the version answer (default 33)."),
         QStringLiteral("n")},
        {QStringLiteral("version-body"), QStringLiteral("Send this text as the version answer instead."),
         QStringLiteral("text")},
        {QStringLiteral("wait"), QStringLiteral("Start check rule EXAM=SECONDS (EXAM: 24 hex digits or *); repeatable."),
         QStringLiteral("rule")},
        {QStringLiteral("fail-reports"), QStringLiteral("Answer 500 to the first N reports and store nothing; -1: all."),
         QStringLiteral("n")},
        {QStringLiteral("status-course"), QStringLiteral("Answer every valid course request with this status."),
         QStringLiteral("code")},
        {QStringLiteral("status-start"), QStringLiteral("Answer every valid start check with this status."),
         QStringLiteral("code")},
        {QStringLiteral("status-version"), QStringLiteral("Answer every version check with this status."),
         QStringLiteral("code")},
        {QStringLiteral("cert"), QStringLiteral("PEM certificate: serve HTTPS (needs --key)."), QStringLiteral("file")},
        {QStringLiteral("key"), QStringLiteral("PEM private key for --cert."), QStringLiteral("file")},
        {QStringLiteral("verbose"), QStringLiteral("Log every request to standard error.")},
    });
    // parse, unlike process, neither prints nor exits, so both help and errors come back to the
    // caller; as QCommandLineParser expects, the first entry of arguments is taken as the
    // program's name.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Help is handled before any value is checked, so a bad option next to --help does not fail
    // the call.
    if (parser.isSet(QStringLiteral("help"))) {
        helpText = parser.helpText();
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return false;
    }

    if (parser.isSet(QStringLiteral("host")))
        host = parser.value(QStringLiteral("host"));
    // The chain stops at the first failing option, so *error names only that one. The status
    // ranges start at 100, so 0 ("answer normally") can only come from the default.
    if (!ParseIntOption(parser, QStringLiteral("port"), 0, 65535, &port, error)
        || !ParseIntOption(parser, QStringLiteral("min-build"), 0, 65535, &minBuild, error)
        || !ParseIntOption(parser, QStringLiteral("latest-build"), 0, 65535, &latestBuild, error)
        || !ParseIntOption(parser, QStringLiteral("fail-reports"), -1, 1000000, &failReports, error)
        || !ParseIntOption(parser, QStringLiteral("status-course"), 100, 599, &statusCourse, error)
        || !ParseIntOption(parser, QStringLiteral("status-start"), 100, 599, &statusStart, error)
        || !ParseIntOption(parser, QStringLiteral("status-version"), 100, 599, &statusVersion, error))
        return false;
    if (parser.isSet(QStringLiteral("base"))) {
        basePath = parser.value(QStringLiteral("base"));
        // For example, "api" becomes "/api/" and "/" stays as it is.
        if (!basePath.startsWith(QLatin1Char('/')))
            basePath.prepend(QLatin1Char('/'));
        if (!basePath.endsWith(QLatin1Char('/')))
            basePath.append(QLatin1Char('/'));
    }
    if (parser.isSet(QStringLiteral("brand")))
        brandId = parser.value(QStringLiteral("brand"));
    // The default is not empty, so only an explicit empty --brand fails here.
    if (brandId.isEmpty()) {
        *error = QStringLiteral("--brand must not be empty");
        return false;
    }
    // Every --course is kept in the order given; the list is empty when there is none.
    courseFolders = parser.values(QStringLiteral("course"));
    if (parser.isSet(QStringLiteral("db")))
        dbPath = parser.value(QStringLiteral("db"));

    if (parser.isSet(QStringLiteral("version-body")))
        versionBody = parser.value(QStringLiteral("version-body")).toUtf8();

    for (const QString &rule : parser.values(QStringLiteral("wait"))) {
        if (!ParseWaitRule(rule, this, error))
            return false;
    }
    // An option that is not set gives an empty string, so both names are empty when neither option
    // is given.
    certFile = parser.value(QStringLiteral("cert"));
    keyFile = parser.value(QStringLiteral("key"));
    // Giving exactly one of the two is refused.
    if (certFile.isEmpty() != keyFile.isEmpty()) {
        *error = QStringLiteral("--cert and --key go together");
        return false;
    }
    verbose = parser.isSet(QStringLiteral("verbose"));
    return true;
}
