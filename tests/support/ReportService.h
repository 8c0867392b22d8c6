#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/CaptureServer.h"

namespace norvik::testing {

class TemporaryFolder;

// tools/mirror-farm/report_service.py: an HTTPS service on 127.0.0.1 with a certificate from the
// mirror farm's test CA, standing in for the statistics and crash services. It records every
// request whole and answers as told (Answer()); "accept" until told otherwise.
class ReportService {
  public:
    ReportService();
    // Stops the service if it still runs.
    ~ReportService();
    ReportService(const ReportService&) = delete;
    ReportService& operator=(const ReportService&) = delete;

    // Starts it and waits until it listens; false with Error() set when it did not.
    bool Start();
    const std::string& Error() const { return error_; }

    // "https://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    // How the following requests are answered: "accept", "refuse", "text", "error",
    // "endless", "silent" or "redirect <url>".
    void Answer(const std::string& answer);
    // Every complete request so far, in arrival order.
    std::vector<CapturedRequest> Requests() const;
    // Waits up to `limit` until at least `count` requests are recorded; Requests() then.
    std::vector<CapturedRequest> WaitForRequests(std::size_t count,
                                                 std::chrono::milliseconds limit) const;

  private:
    std::unique_ptr<TemporaryFolder> state_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string error_;
};

// The complete requests a report service recorded into `folder`, in arrival order.
std::vector<CapturedRequest> RecordedRequests(const std::string& folder);

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string fileName;  // empty for a text part
    std::string content;
};

// The parts of a request's multipart/form-data body, in order; empty when it is none.
std::vector<FormPart> MultipartParts(const CapturedRequest& request);
// The part of that name; a part with an empty name when there is none.
FormPart FindPart(const std::vector<FormPart>& parts, const std::string& name);

}  // namespace norvik::testing
