#pragma once
// Request handling of the reference course service: routes the endpoint, its "player/" and "img/"
// paths, checks every request strictly and answers the course request, the start check and the
// reports. Handlers run on httplib's worker threads; the only state they change is the atomic
// report failure counter, the rest is read-only or locked inside ReportStore.

#include "coursecatalog.h"
#include "reportstore.h"
#include "serviceoptions.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class RequestReader;

class CourseService {
public:
    CourseService(const ServiceOptions &options, const CourseCatalog &catalog, ReportStore &store);

    void Install(httplib::Server &server);

private:
    void Handle(const httplib::Request &request, httplib::Response &response, bool post);
    void Route(const httplib::Request &request, httplib::Response &response, bool post);
    bool QueryIsValid(const httplib::Request &request, QString *problem) const;

    void Version(httplib::Response &response) const;
    void Picture(const QString &name, httplib::Response &response) const;
    void Post(const httplib::Request &request, httplib::Response &response);
    void CourseRequest(const QByteArray &body, httplib::Response &response);
    void StartCheck(const QByteArray &body, httplib::Response &response);
    void Report(const QByteArray &body, httplib::Response &response);

    bool ReadClientBlock(RequestReader &reader, ReceivedRequest *request, QString *problem) const;
    bool ReadViewingPayload(RequestReader &reader, ReceivedRequest *report, QString *problem) const;
    bool ReadExamPayload(RequestReader &reader, ReceivedRequest *report, QString *problem) const;
    bool TakeReportFailure();
    int ExamOutcome(const ReceivedRequest &report) const;
    void Log(const ReceivedRequest &request);

    const ServiceOptions &options_;
    const CourseCatalog &catalog_;
    ReportStore &store_;
    std::atomic<int> reportFailuresLeft_;
};
