#pragma once

#include <curl/curl.h>

#include <mutex>

namespace norvik {

// Open connections, TLS sessions and name lookups that the transfers of one download share, so
// that a mirror's capacity query and block transfers reuse the connection of its length request
// instead of each paying a new TLS handshake. Safe to use from several threads at once; must
// outlive every handle that uses it.
class TransferShare {
  public:
    TransferShare();
    ~TransferShare();
    TransferShare(const TransferShare&) = delete;
    TransferShare& operator=(const TransferShare&) = delete;

    // The libcurl share handle (null when libcurl could not make one: nothing is shared).
    CURLSH* Handle() const { return share_; }

  private:
    static void Lock(CURL* transfer, curl_lock_data data, curl_lock_access access, void* self);
    static void Unlock(CURL* transfer, curl_lock_data data, void* self);

    CURLSH* share_ = nullptr;
    std::mutex locks_[CURL_LOCK_DATA_LAST];
};

}  // namespace norvik
