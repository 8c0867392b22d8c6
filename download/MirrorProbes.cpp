/*
 * Implements the three network probes the mirror check runs on each manifest entry. CheckPing
 * takes the host out of the URL, refuses any text IsPlainHost rejects, and pings the literal IPv4
 * address or, failing that, the first address the resolver gives. The length request and the
 * capacity query use the stored proxy, share handle and schemes, and every result goes through
 * ProbeLogLine, so it lands in the probing thread's collected lines while a collector is active
 * there.
 */
#include "download/MirrorProbes.h"

#include <arpa/inet.h>
#include <netdb.h>

#include "download/IcmpPinger.h"
#include "download/MirrorUrl.h"
#include "download/ProbeLog.h"

namespace norvik {
namespace {

// The first IPv4 address of a host name, in network byte order.
bool ResolveFirstIpv4(const std::string& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    // The address is copied out before freeaddrinfo releases the list it points into.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

MirrorProbes::MirrorProbes(std::shared_ptr<IPinger> pinger, std::string proxy, CURLSH* share,
                           TransferSchemes schemes)
    : pinger_(std::move(pinger)), proxy_(std::move(proxy)), share_(share), schemes_(schemes) {}

bool MirrorProbes::CheckPing(const std::string& url, std::int32_t& pingTime) {
    const std::string host = GetUrlHost(url);
    if (!IsPlainHost(host)) {
        return false;
    }
    // A local copy, so a pinger made here lives for this call only and pinger_ stays null for the
    // next one.
    std::shared_ptr<IPinger> pinger = pinger_;
    if (!pinger) {
        pinger = std::make_shared<IcmpPinger>();
    }
    std::uint32_t address = 0;
    // A literal address whose ping fails goes on to the resolver below, which accepts numeric text
    // too, so it can be pinged a second time.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1 && pinger->Ping(address, pingTime)) {
        return true;
    }
    return ResolveFirstIpv4(host, address) && pinger->Ping(address, pingTime);
}

std::int64_t MirrorProbes::GetDownloadFileLenth(const std::string& url) {
    int curlCode = 0;
    const std::int64_t length = RequestContentLength(url, proxy_, curlCode, share_, schemes_);
    ProbeLogLine("Download_GetDownloadFileLenth : result(%lld), url_err(%d).\n",
                 static_cast<long long>(length), curlCode);
    return length;
}

bool MirrorProbes::GetNetworkNotFull(const std::string& url) {
    if (IsCdnUrl(url)) {
        return true;
    }
    const std::string host = GetUrlHost(url);
    if (!IsPlainHost(host)) {
        return false;
    }
    const std::string body = HttpGetText("https://" + host + "/flag.php", share_);
    ProbeLogLine("Download : GetNetworkNotFull IP(%s), Result(%s).\n", host.c_str(), body.c_str());
    // Only a body of two or more characters starting with '1' means spare capacity; "1" alone, an
    // empty body or any other first character reads as full.
    return body.size() >= 2 && body[0] == '1';
}

}  // namespace norvik
