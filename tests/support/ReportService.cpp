/*
 * Controls report_service.py through files in a temporary state folder. Start() launches it and
 * waits for the port file it writes, and Answer() drops the next answer there. The service stores
 * each request as a .head and .body pair under requests/, which RecordedRequests() reads back in
 * name order. MultipartParts() and FindPart() then split a recorded form-data body into named
 * parts.
 */
#include "tests/support/ReportService.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/process/ProcessLauncher.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik::testing {
namespace {

constexpr std::chrono::seconds kStartLimit{20};

// Stems of the *.head files, sorted by name; a name must be longer than ".head" itself, and a
// missing folder gives an empty list.
std::vector<std::string> HeadFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".head") == 0) {
                names.push_back(name.substr(0, name.size() - 5));
            }
        }
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The value of a parameter such as name="…" in a Content-Disposition line.
std::string DispositionValue(const std::string& line, const std::string& key) {
    // The leading "; " keeps name= from matching inside filename=. The value runs to the next
    // quote, or to the end of the line when there is none.
    const std::string wanted = "; " + key + "=\"";
    const std::size_t at = line.find(wanted);
    if (at == std::string::npos) {
        return std::string();
    }
    const std::size_t begin = at + wanted.size();
    return line.substr(begin, line.find('"', begin) - begin);
}

// Without the blank line that ends a part's headers, the part stays empty; otherwise the content
// is everything after that line.
FormPart ParsePart(const std::string& block) {
    FormPart part;
    const std::size_t headEnd = block.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return part;
    }
    const std::string head = block.substr(0, headEnd);
    const std::size_t disposition = head.find("Content-Disposition:");
    if (disposition != std::string::npos) {
        const std::string line = head.substr(disposition, head.find("\r\n", disposition));
        part.name = DispositionValue(line, "name");
        part.fileName = DispositionValue(line, "filename");
    }
    part.content = block.substr(headEnd + 4);
    return part;
}

}  // namespace

ReportService::ReportService() : state_(std::make_unique<TemporaryFolder>()) {}

ReportService::~ReportService() {
    // Acts only when Start() launched a process: it sends SIGTERM, then waits so the child does
    // not outlive the object.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        WaitForExit(pid_);
    }
}

bool ReportService::Start() {
    const std::string script = NORVIK_REPORT_SERVICE_SCRIPT;
    pid_ = StartProgram("/usr/bin/python3",
                        {script, "serve", "--state", state_->Path(), "--ca", MirrorFarm::CaPath(),
                         "--owner", std::to_string(getpid())},
                        "");
    if (pid_ <= 0) {
        error_ = "could not start " + script;
        return false;
    }
    const std::string portFile = *state_ / "port";
    // The port file counts as the sign that the service listens; it is polled every 20 ms for up
    // to 20 s.
    if (!WaitUntil([&] { return PathExists(portFile); }, kStartLimit,
                   std::chrono::milliseconds(20))) {
        error_ = "the report service did not start listening";
        return false;
    }
    port_ = std::stoi(ReadTextFile(portFile));
    return true;
}

std::string ReportService::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void ReportService::Answer(const std::string& answer) {
    // Written aside and renamed into place, so the service never reads a half-written answer;
    // rename replaces the old file atomically within one folder.
    WriteTextFile(*state_ / "answer.new", answer);
    rename((*state_ / "answer.new").c_str(), (*state_ / "answer").c_str());
}

std::vector<CapturedRequest> ReportService::Requests() const {
    return RecordedRequests(*state_ / "requests");
}

std::vector<CapturedRequest> ReportService::WaitForRequests(std::size_t count,
                                                            std::chrono::milliseconds limit) const {
    // Counts .head files only, and returns whatever is recorded even when the limit passes first.
    WaitUntil([&] { return HeadFiles(*state_ / "requests").size() >= count; }, limit,
              std::chrono::milliseconds(20));
    return Requests();
}

std::vector<CapturedRequest> RecordedRequests(const std::string& folder) {
    std::vector<CapturedRequest> requests;
    for (const std::string& stem : HeadFiles(folder)) {
        CapturedRequest request;
        request.head = ReadTextFile(folder + "/" + stem + ".head");
        request.body = ReadTextFile(folder + "/" + stem + ".body");
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<FormPart> MultipartParts(const CapturedRequest& request) {
    const std::string type = request.Header("Content-Type");
    const std::string marker = "boundary=";
    const std::size_t at = type.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    // The boundary runs to the end of the header. Each delimiter is "--" plus the boundary, and
    // "--" right after one marks the last. E.g. the body "--B\r\nX\r\n--B--" gives one part, "X":
    // after the first delimiter and its line end, the part runs up to "\r\n--B". begin then lands
    // on that delimiter, where the trailing "--" ends the loop.
    const std::string boundary = "--" + type.substr(at + marker.size());
    std::vector<FormPart> parts;
    std::size_t begin = request.body.find(boundary);
    while (begin != std::string::npos) {
        begin += boundary.size();
        if (request.body.compare(begin, 2, "--") == 0) {
            break;
        }
        begin += 2;  // the line end after the boundary
        const std::size_t end = request.body.find("\r\n" + boundary, begin);
        if (end == std::string::npos) {
            break;
        }
        parts.push_back(ParsePart(request.body.substr(begin, end - begin)));
        begin = end + 2;
    }
    return parts;
}

// The first part with that name wins.
FormPart FindPart(const std::vector<FormPart>& parts, const std::string& name) {
    for (const FormPart& part : parts) {
        if (part.name == name) {
            return part;
        }
    }
    return FormPart{};
}

}  // namespace norvik::testing
