#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// The questions the mirror check asks of one mirror; the downloader's go over ICMP and HTTP,
// tests may answer them themselves. The check asks about every mirror at the same time, each from
// a thread of its own, so an implementation answers several calls at once.
class IMirrorProbes {
  public:
    virtual ~IMirrorProbes() = default;

    // Pings the host of a mirror URL; true with the round-trip time in ms.
    virtual bool CheckPing(const std::string& url, std::int32_t& pingTime) = 0;
    // The file length the mirror reports; -1 when the request failed or it reports none.
    virtual std::int64_t GetDownloadFileLenth(const std::string& url) = 0;
    // Whether the mirror says it has capacity (CDN mirrors are not asked).
    virtual bool GetNetworkNotFull(const std::string& url) = 0;
};

}  // namespace norvik
