#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

#include "download/HttpTransfer.h"
#include "download/IMirrorProbes.h"
#include "download/IPinger.h"

namespace norvik {

// The mirror check's probes over the network: an ICMP echo to the mirror's host, a header-only
// request for the file's length and the "/flag.php" capacity query over HTTPS, each logged
// through ProbeLogLine. Without a pinger of its own, each ping opens an ICMP socket of its own.
class MirrorProbes : public IMirrorProbes {
  public:
    // pinger: null opens an ICMP pinger per ping; proxy: for the length request (empty: none);
    // share: connections the requests share (may be null); schemes: of the length request.
    MirrorProbes(std::shared_ptr<IPinger> pinger, std::string proxy, CURLSH* share,
                 TransferSchemes schemes = TransferSchemes::HttpOrHttps);

    bool CheckPing(const std::string& url, std::int32_t& pingTime) override;
    std::int64_t GetDownloadFileLenth(const std::string& url) override;
    bool GetNetworkNotFull(const std::string& url) override;

  private:
    std::shared_ptr<IPinger> pinger_;
    std::string proxy_;
    CURLSH* share_ = nullptr;
    TransferSchemes schemes_;
};

}  // namespace norvik
