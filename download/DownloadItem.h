#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

namespace norvik {

class TransferLoop;

// Status of one ranged transfer; the names of 0 ... 3 are shown by the info view.
enum DownloadItemStatus {
    E_Status_Runing = 0,            // transfer in progress
    E_Status_StopByDispatch = 1,    // taken over or stopped; its range is done or handed on
    E_Status_Fail = 2,              // transfer ended with an error
    E_Status_Succeed = 3,           // transfer ended without error
    E_Status_FailRedispatched = 4,  // failed and its remainder handed to a new item
};

// An item's status: transfer threads read it without the download lock; a copy takes its value.
class ItemStatus {
  public:
    ItemStatus(int value = E_Status_Runing) : value_(value) {}
    ItemStatus(const ItemStatus& other) : value_(other) {}
    ItemStatus& operator=(const ItemStatus& other) { return *this = static_cast<int>(other); }
    ItemStatus& operator=(int value) {
        value_.store(value);
        return *this;
    }
    operator int() const { return value_.load(); }
    // Sets `next` only while the status is still `expected`; false when it was not.
    bool Replace(int expected, int next) { return value_.compare_exchange_strong(expected, next); }

  private:
    std::atomic<int> value_;
};

// One ranged transfer of the setup file.
struct DownloadItem {
    int id = 0;                     // key in the item table; a new item's id is the table's size
    std::uint32_t start = 0;        // first byte of the range when the item was made
    std::uint32_t current = 0;      // offset of the next byte to write
    std::uint32_t end = 0;          // last byte of the range, inclusive; may be lowered later
    std::string url;                // mirror URL (a copy of the mirror list's text)
    void* transfer = nullptr;       // the libcurl handle, only while the transfer runs
    int result = 0;                 // libcurl result of the ended transfer
    int file = 0;                   // descriptor of the downloader's output file
    TransferLoop* owner = nullptr;  // the transfer loop that runs it
    std::uint32_t threadId = 0;     // the transfer thread, for the log
    std::uint32_t lastDataTick = 0;
    std::uint32_t startTick = 0;
    std::uint32_t finishTick = 0;
    std::uint32_t speed = 0;  // bytes per second of the last received chunk
    ItemStatus status;
};

// The items of one download, ordered by id.
using DownloadItemTable = std::map<int, DownloadItem>;

// A copy of the download's counters and items, taken under the download lock.
struct DownloadInfoSnapshot {
    int targetTransferCount = 0;
    std::uint32_t total = 0;
    std::uint32_t downloaded = 0;
    DownloadItemTable items;
};

}  // namespace norvik
