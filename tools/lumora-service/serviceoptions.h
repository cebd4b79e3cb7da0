#pragma once
// Command-line options of the reference course service. Filled once on the main thread before the
// server starts; read-only afterwards, so the request threads share it without locks.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

class ServiceOptions {
public:
    // Returns false with a message for the user when the arguments are unusable.
    bool Parse(const QStringList &arguments, QString *error);

    QString host = QStringLiteral("127.0.0.1");
    int port = 8180;
    QString basePath = QStringLiteral("/");   // path of the endpoint, always starts and ends with "/"
    QString brandId = QStringLiteral("4c756d6f7261506c61796572");
    QStringList courseFolders;
    QString dbPath = QStringLiteral("lumora-service.db");

    int minBuild = 33;
    int latestBuild = 33;
    QByteArray versionBody;                    // when set, sent instead of "MIN-LATEST"

    QHash<QByteArray, qint64> examWaits;       // raw 12-byte exam id -> seconds for "x-wait"
    qint64 defaultWait = -1;                   // "*" rule; -1: no header for unlisted exams

    int failReports = 0;                       // first N reports get 500; -1: every report
    int statusCourse = 0;                      // 0: answer normally
    int statusStart = 0;
    int statusVersion = 0;

    QString certFile;
    QString keyFile;
    bool verbose = false;
    QString helpText;                          // set when --help asked for it; nothing else is then set
};
