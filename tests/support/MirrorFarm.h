#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/CaptureServer.h"

namespace norvik::testing {

class TemporaryFolder;

// The capacity answer every mirror gives unless told otherwise: "has capacity".
inline constexpr const char kHasCapacityFlag[] = "1 ok";

// What one mirror of a MirrorFarm does. Good() is a stock web server (nginx); Fault() plays the
// faults set on it. Each fault applies to some request kinds — "head" (HEAD of the file), "get"
// (GET without Range), "range" (GET with Range), "flag" (/flag.php) — as noted per setter; On()
// changes that. Setters chain: MirrorSettings::Fault().StallAfter(4096).Flag("0").
class MirrorSettings {
  public:
    static MirrorSettings Good();
    static MirrorSettings Fault();

    // Body of "/flag.php" (both kinds); kHasCapacityFlag by default.
    MirrorSettings& Flag(const std::string& answer);
    // Serves this file instead of the farm's (both kinds; its name forms the URL).
    MirrorSettings& File(const std::string& path);

    // Content-Length of HEAD answers becomes `length` (head).
    MirrorSettings& ReportedLength(int64_t length);
    // No Content-Length at all; GET bodies end by closing the connection (head, get, range).
    MirrorSettings& NoLength();
    // 302 to `url` (head, get, range; for "flag", to /flag.php on the url's host).
    MirrorSettings& RedirectTo(const std::string& url);
    // Answers with this error status, e.g. 503 (head, get, range).
    MirrorSettings& Status(int status);
    // Sends `bytes` of the body, then keeps the connection open and silent (get, range).
    MirrorSettings& StallAfter(int64_t bytes);
    // Sends `bytes` of the body, then closes the connection (get, range).
    MirrorSettings& CloseAfter(int64_t bytes);
    // Sends `bytes` of the body, then resets the connection (get, range).
    MirrorSettings& ResetAfter(int64_t bytes);
    // Answers a Range request with 200 and the whole file (range).
    MirrorSettings& IgnoreRange();
    // Flips every bit of the file's bytes [offset, offset + length) wherever a body carries
    // them (get, range); may be called more than once.
    MirrorSettings& Corrupt(int64_t offset, int64_t length);
    // Caps the mirror's bodies at this many bytes per second in total over all its
    // connections (get, range).
    MirrorSettings& RateLimit(int64_t bytesPerSecond);
    // Caps each connection's bodies at this many bytes per second (get, range).
    MirrorSettings& ConnectionRateLimit(int64_t bytesPerSecond);
    // Reads the request and never answers, keeping the connection open until the client
    // leaves (head).
    MirrorSettings& Silent();
    // The fault named as in the farm's JSON ("length", "no_length", "redirect", "status",
    // "stall_after", "close_after", "reset_after", "ignore_range", "corrupt", "rate",
    // "connection_rate", "silent") applies to exactly these request kinds.
    MirrorSettings& On(const std::string& fault, const std::vector<std::string>& kinds);

    // The mirror's entry in the farm's JSON description.
    nlohmann::json Describe(const std::string& address) const;

  private:
    explicit MirrorSettings(bool fault);
    bool fault_;
    nlohmann::json settings_ = nlohmann::json::object();
};

// A farm of download mirrors on loopback addresses, each on ports 80 and 443, run by
// tools/mirror-farm/farm.py. Mirror i listens on <block>.(2 + i), where the block is
// NORVIK_FARM_SUBNET ("127.0.0" when unset). A suite whose tests use it is declared with
// norvik_add_test_suite(... FARM), which gives it a block of its own and runs its tests one at a time.
//
//   MirrorFarm farm(setupFilePath);
//   farm.Add(MirrorSettings::Good());
//   farm.Add(MirrorSettings::Fault().StallAfter(65536));
//   ASSERT_TRUE(farm.Start()) << farm.Error();
//   ... farm.HttpUrl(1) ...
class MirrorFarm {
  public:
    // Every mirror serves `servedFile` under "/download/<its file name>" unless its settings
    // say otherwise. The name may hold only letters, digits, '.', '_' and '-'.
    explicit MirrorFarm(std::string servedFile);
    // Stops the farm if it still runs.
    ~MirrorFarm();
    MirrorFarm(const MirrorFarm&) = delete;
    MirrorFarm& operator=(const MirrorFarm&) = delete;

    // Adds a mirror before Start(); returns its index.
    int Add(const MirrorSettings& settings);
    // Before Start(): the farm also runs the recording report service (the statistics and crash
    // services' stand-in, accepting every post) on port 443 of `address`, a loopback address
    // that no mirror uses.
    void RecordReports(const std::string& address);
    // Starts every mirror and waits until all listen; false with Error() set when any could not
    // start (then none runs). The farm stops itself once process `owner` is gone.
    bool Start(pid_t owner = getpid());
    // Ends every process of the farm and waits for it; false with Error() set when something
    // still listens afterwards. Also stops the farm when this process dies without calling it.
    bool Stop();
    // Why the last Start() or Stop() failed.
    const std::string& Error() const { return error_; }

    // "127.X.Y.n" of mirror `index` (known before Start()).
    std::string Host(int index) const;
    // "http://HOST/download/<name>" and "https://HOST/download/<name>" of mirror `index`.
    std::string HttpUrl(int index) const;
    std::string HttpsUrl(int index) const;
    // "https://HOST/flag.php" of mirror `index`.
    std::string FlagUrl(int index) const;
    // Requests mirror `index` has finished, one line each: "scheme METHOD path range status
    // body-bytes" ("-" for no range), e.g. "https GET /download/a.exe bytes=0-99 206 100".
    std::vector<std::string> Requests(int index) const;
    // Whether mirror `index` has logged this request line, or one that `matches`; waits up to
    // 3 s for it, since a mirror logs a request only after its answer has gone out.
    bool HasRequest(int index, const std::string& line) const;
    bool HasRequest(int index, const std::function<bool(const std::string&)>& matches) const;

    // Every complete request the report service has recorded, in arrival order.
    std::vector<CapturedRequest> Reports() const;

    // The test CA that signs the mirrors' certificates: the build's compiled-in CA bundle
    // (kCaBundle), or <build>/test-ca/ca.pem in a build without one.
    static std::string CaPath();

  private:
    bool RunFarmScript(const std::vector<std::string>& arguments);
    std::string FileNameOf(int index) const;

    std::string servedFile_;
    std::vector<MirrorSettings> mirrors_;
    std::string reportAddress_;
    std::unique_ptr<TemporaryFolder> state_;
    bool running_ = false;
    std::string error_;
};

}  // namespace norvik::testing
