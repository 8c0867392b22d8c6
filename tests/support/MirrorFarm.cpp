/*
 * Builds the JSON description of a farm of test download mirrors and drives farm.py to start and
 * stop it, then reads back what the mirrors logged. MirrorSettings gathers each mirror's faults as
 * keys of a JSON object through chained setters. MirrorFarm collects them with Add(). Start()
 * turns each into an entry that also carries the mirror's loopback address and kind, writes these
 * with the served file and the optional report service into farm.json in a fresh temporary folder,
 * and runs the script. That folder is the state the script and the readers share: Requests(),
 * HasRequest() and Reports() read the logs and records kept under it, so they return nothing
 * before Start().
 */
#include "tests/support/MirrorFarm.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "norvik/DeploymentSettings.h"
#include "platform/process/ProcessLauncher.h"
#include "tests/support/ReportService.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik::testing {
namespace {

constexpr const char kPython[] = "/usr/bin/python3";

// The first three octets of every mirror address: NORVIK_FARM_SUBNET when it is set and non-empty,
// else 127.0.0. It is read again on each call, so Start() and Host() agree only while the variable
// stays unchanged.
std::string FarmBlock() {
    const char* block = std::getenv("NORVIK_FARM_SUBNET");
    return block != nullptr && *block != '\0' ? block : "127.0.0";
}

// "127.X.Y" with X and Y from 0 to 255.
bool IsLoopbackBlock(const std::string& block) {
    // Splits on dots into octets of at most three digits and fails at once on any other character
    // or a fourth digit. Starting with one empty octet makes "127.0.10" give 127, 0 and 10, while
    // "127..1" or a trailing dot leaves an empty octet that fails below. The three-digit cap keeps
    // std::stoi's input small, and values such as "007" pass.
    std::vector<std::string> octets(1);
    for (char character : block) {
        if (character == '.') {
            octets.emplace_back();
        } else if (character >= '0' && character <= '9' && octets.back().size() < 3) {
            octets.back() += character;
        } else {
            return false;
        }
    }
    // The empty checks come before std::stoi, which throws on an empty string; && stops evaluation
    // there.
    return octets.size() == 3 && octets[0] == "127" && !octets[1].empty() && !octets[2].empty() &&
           std::stoi(octets[1]) <= 255 && std::stoi(octets[2]) <= 255;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops trailing newlines and spaces, so a one-line error.txt reads as its message alone.
std::string TrimmedLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

MirrorSettings::MirrorSettings(bool fault) : fault_(fault) {}

MirrorSettings MirrorSettings::Good() {
    return MirrorSettings(false);
}

MirrorSettings MirrorSettings::Fault() {
    return MirrorSettings(true);
}

MirrorSettings& MirrorSettings::Flag(const std::string& answer) {
    settings_["flag"] = answer;
    return *this;
}

MirrorSettings& MirrorSettings::File(const std::string& path) {
    settings_["file"] = path;
    return *this;
}

MirrorSettings& MirrorSettings::ReportedLength(int64_t length) {
    settings_["length"] = length;
    return *this;
}

MirrorSettings& MirrorSettings::NoLength() {
    settings_["no_length"] = true;
    return *this;
}

MirrorSettings& MirrorSettings::RedirectTo(const std::string& url) {
    settings_["redirect"] = url;
    return *this;
}

MirrorSettings& MirrorSettings::Status(int status) {
    settings_["status"] = status;
    return *this;
}

MirrorSettings& MirrorSettings::StallAfter(int64_t bytes) {
    settings_["stall_after"] = bytes;
    return *this;
}

MirrorSettings& MirrorSettings::CloseAfter(int64_t bytes) {
    settings_["close_after"] = bytes;
    return *this;
}

MirrorSettings& MirrorSettings::ResetAfter(int64_t bytes) {
    settings_["reset_after"] = bytes;
    return *this;
}

MirrorSettings& MirrorSettings::IgnoreRange() {
    settings_["ignore_range"] = true;
    return *this;
}

MirrorSettings& MirrorSettings::Corrupt(int64_t offset, int64_t length) {
    // A null key becomes an array on its first push_back, so each call adds one [offset, length]
    // pair; e.g. Corrupt(0, 10).Corrupt(4096, 1) gives [[0,10],[4096,1]].
    settings_["corrupt"].push_back({offset, length});
    return *this;
}

MirrorSettings& MirrorSettings::RateLimit(int64_t bytesPerSecond) {
    settings_["rate"] = bytesPerSecond;
    return *this;
}

MirrorSettings& MirrorSettings::ConnectionRateLimit(int64_t bytesPerSecond) {
    settings_["connection_rate"] = bytesPerSecond;
    return *this;
}

MirrorSettings& MirrorSettings::Silent() {
    settings_["silent"] = true;
    return *this;
}

MirrorSettings& MirrorSettings::FarAway(int roundTripMs) {
    // The relay settings share one nested object, so FarAway, RelayRate and LossPauses combine
    // instead of replacing one another.
    settings_["relay"]["round_trip_ms"] = roundTripMs;
    return *this;
}

MirrorSettings& MirrorSettings::RelayRate(int64_t bytesPerSecond) {
    settings_["relay"]["rate"] = bytesPerSecond;
    return *this;
}

MirrorSettings& MirrorSettings::LossPauses(double chance, int milliseconds) {
    settings_["relay"]["pause_chance"] = chance;
    settings_["relay"]["pause_ms"] = milliseconds;
    return *this;
}

MirrorSettings& MirrorSettings::On(const std::string& fault,
                                   const std::vector<std::string>& kinds) {
    // The key is the fault's JSON name plus "_on"; e.g. On("status", {"range"}) sets "status_on":
    // ["range"].
    settings_[fault + "_on"] = kinds;
    return *this;
}

nlohmann::json MirrorSettings::Describe(const std::string& address) const {
    // Works on a copy, so the address and kind added here never stay in the stored settings, and
    // Describe("") can be used just to read them.
    nlohmann::json entry = settings_;
    entry["address"] = address;
    entry["kind"] = fault_ ? "fault" : "good";
    return entry;
}

MirrorFarm::MirrorFarm(std::string servedFile) : servedFile_(std::move(servedFile)) {}

MirrorFarm::~MirrorFarm() {
    Stop();
}

int MirrorFarm::Add(const MirrorSettings& settings) {
    // Indices follow insertion order, so the first mirror added is 0 and gets host <block>.2.
    mirrors_.push_back(settings);
    return static_cast<int>(mirrors_.size()) - 1;
}

void MirrorFarm::RecordReports(const std::string& address) {
    reportAddress_ = address;
}

bool MirrorFarm::Start(pid_t owner) {
    if (running_) {
        error_ = "the farm already runs";
        return false;
    }
    if (!IsLoopbackBlock(FarmBlock())) {
        error_ = "NORVIK_FARM_SUBNET must be three octets of 127.0.0.0/8, like 127.0.10, not '" +
                 FarmBlock() + "'";
        return false;
    }
    // Mirror i takes the last octet 2 + i, so 253 mirrors span .2 to .254.
    if (mirrors_.empty() || mirrors_.size() > 253) {
        error_ = "a farm has 1 to 253 mirrors";
        return false;
    }
    // Each Start() makes a new folder and replaces the previous one, so logs of an earlier run are
    // not read as this one's.
    state_ = std::make_unique<TemporaryFolder>();
    nlohmann::json config = {{"file", servedFile_}, {"mirrors", nlohmann::json::array()}};
    for (std::size_t index = 0; index < mirrors_.size(); ++index) {
        config["mirrors"].push_back(mirrors_[index].Describe(Host(static_cast<int>(index))));
    }
    if (!reportAddress_.empty()) {
        // The report service records into <state>/reports, the folder Reports() reads.
        config["reports"] = {{"address", reportAddress_}, {"records", *state_ / "reports"}};
    }
    // The config goes to disk because the script receives only its path.
    WriteTextFile(*state_ / "farm.json", config.dump(1));
    // running_ takes the script's result, so after a failed start, Stop() and the destructor do
    // nothing.
    running_ = RunFarmScript({"start", "--state", state_->Path(), "--config", *state_ / "farm.json",
                              "--ca", CaPath(), "--owner", std::to_string(owner)});
    return running_;
}

bool MirrorFarm::Stop() {
    if (!running_) {
        return true;
    }
    // Cleared before the script runs, so a failed stop is not repeated by the destructor.
    running_ = false;
    return RunFarmScript({"stop", "--state", state_->Path()});
}

bool MirrorFarm::RunFarmScript(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {NORVIK_FARM_SCRIPT};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The farm script is python3's first argument, followed by the subcommand and its options; a
    // negative pid is taken as a failure to launch.
    const pid_t pid = StartProgram(kPython, command, "");
    if (pid < 0) {
        error_ = std::string("cannot run ") + kPython + " (tools/build.sh installs it)";
        return false;
    }
    const int status = WaitForExit(pid);
    if (status == 0) {
        error_.clear();
        return true;
    }
    // On a non-zero exit, the script's own message in <state>/error.txt, trimmed, becomes Error().
    // When that yields nothing, a generic message naming the subcommand and status is used.
    error_ = TrimmedLine(ReadTextFile(*state_ / "error.txt"));
    if (error_.empty()) {
        error_ = "farm.py " + arguments[0] + " failed with status " + std::to_string(status);
    }
    return false;
}

std::string MirrorFarm::Host(int index) const {
    // E.g. block 127.0.10 and index 3 give 127.0.10.5.
    return FarmBlock() + "." + std::to_string(2 + index);
}

std::string MirrorFarm::FileNameOf(int index) const {
    // Reads the mirror's own "file" setting through Describe(""), falling back to the farm's
    // served file. Only the base name goes into the URL; e.g. /tmp/x/setup.exe gives setup.exe. An
    // unknown index makes at() throw std::out_of_range.
    const nlohmann::json entry = mirrors_.at(static_cast<std::size_t>(index)).Describe("");
    return BaseName(entry.contains("file") ? entry["file"].get<std::string>() : servedFile_);
}

std::string MirrorFarm::HttpUrl(int index) const {
    return "http://" + Host(index) + "/download/" + FileNameOf(index);
}

std::string MirrorFarm::HttpsUrl(int index) const {
    return "https://" + Host(index) + "/download/" + FileNameOf(index);
}

std::string MirrorFarm::FlagUrl(int index) const {
    return "https://" + Host(index) + "/flag.php";
}

std::vector<std::string> MirrorFarm::Requests(int index) const {
    std::vector<std::string> lines;
    if (!state_) {
        return lines;
    }
    // Each mirror logs into a folder named after its host inside the state folder; a missing log
    // opens as a failed stream and yields no lines.
    std::ifstream log(*state_ / (Host(index) + "/requests.log"));
    for (std::string line; std::getline(log, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool MirrorFarm::HasRequest(int index, const std::string& line) const {
    return HasRequest(index, [&line](const std::string& logged) { return logged == line; });
}

bool MirrorFarm::HasRequest(int index,
                            const std::function<bool(const std::string&)>& matches) const {
    // Rereads the whole log every 20 ms for up to 3 s and is true as soon as any line matches; it
    // is false once the limit passes.
    return WaitUntil(
        [&] {
            const std::vector<std::string> requests = Requests(index);
            return std::any_of(requests.begin(), requests.end(), matches);
        },
        std::chrono::seconds(3), std::chrono::milliseconds(20));
}

std::vector<CapturedRequest> MirrorFarm::Reports() const {
    // Empty before the first Start(); the reports folder is read whether or not RecordReports()
    // was called.
    return state_ ? RecordedRequests(*state_ / "reports") : std::vector<CapturedRequest>();
}

std::string MirrorFarm::CaPath() {
    return kCaBundle[0] != '\0' ? kCaBundle : NORVIK_FARM_FALLBACK_CA;
}

}  // namespace norvik::testing
