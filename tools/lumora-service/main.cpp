// lumora-service: the reference course service that the player's tests talk to.
// Prints "port N" as its first line once it listens; ends on SIGTERM or SIGINT.

#include "coursecatalog.h"
#include "courseservice.h"
#include "reportstore.h"
#include "serviceoptions.h"

#include <QCoreApplication>

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <thread>

namespace {

int Fail(const QString &message)
{
    std::fprintf(stderr, "lumora-service: %s\n", qPrintable(message));
    return 2;
}

}  // namespace

int main(int argc, char *argv[])
{
    // Block the stop signals before httplib starts its threads, so that only the waiter below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    ServiceOptions options;
    QString error;
    if (!options.Parse(app.arguments(), &error))
        return Fail(error);
    if (!options.helpText.isEmpty()) {
        std::printf("%s", qPrintable(options.helpText));
        return 0;
    }

    const CourseCatalog catalog(options.courseFolders);
    if (!catalog.Check(&error))
        return Fail(error);
    ReportStore store(options.dbPath);
    if (!store.Open(&error))
        return Fail(QStringLiteral("cannot open %1: %2").arg(options.dbPath, error));

    std::unique_ptr<httplib::Server> server;
    if (options.certFile.isEmpty())
        server = std::make_unique<httplib::Server>();
    else
        server = std::make_unique<httplib::SSLServer>(options.certFile.toLocal8Bit().constData(),
                                                      options.keyFile.toLocal8Bit().constData());
    if (!server->is_valid())
        return Fail(QStringLiteral("cannot load certificate %1 or key %2").arg(options.certFile, options.keyFile));

    CourseService service(options, catalog, store);
    service.Install(*server);

    const std::string host = options.host.toStdString();
    int port = options.port;
    if (port == 0)
        port = server->bind_to_any_port(host);
    else if (!server->bind_to_port(host, port))
        port = -1;
    if (port <= 0)
        return Fail(QStringLiteral("cannot listen on %1 port %2").arg(options.host).arg(options.port));
    std::printf("port %d\n", port);
    std::fflush(stdout);

    std::thread waiter([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server->stop();
    });
    const bool clean = server->listen_after_bind();
    // listen_after_bind also returns when the socket fails; wake the waiter so it can be joined.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return clean ? 0 : 1;
}
