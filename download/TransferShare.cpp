/*
 * Makes the libcurl share handle that pools connections, TLS sessions and name lookups, with one
 * mutex per shared kind, picked by the curl_lock_data value libcurl passes to Lock and Unlock.
 */
#include "download/TransferShare.h"

#include "net/EasyHandle.h"

namespace norvik {

TransferShare::TransferShare() {
    InitialiseTransferLibrary();
    share_ = curl_share_init();
    if (share_ == nullptr) {
        return;
    }
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &TransferShare::Lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &TransferShare::Unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

TransferShare::~TransferShare() {
    if (share_ != nullptr) {
        curl_share_cleanup(share_);
    }
}

void TransferShare::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // Shared and exclusive access both take the same mutex, so readers of one kind also wait for
    // each other.
    static_cast<TransferShare*>(self)->locks_[data].lock();
}

void TransferShare::Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<TransferShare*>(self)->locks_[data].unlock();
}

}  // namespace norvik
