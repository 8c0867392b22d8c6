/*
 * Passes frames from one writer to one reader through two slots used in turn, each with an atomic
 * full flag. Put waits until its slot is empty, copies the frame in, then publishes it. Take shows
 * the reader's slot only when that slot is full, then hands the slot back to the writer.
 */
#include "ui/FrameExchange.h"

#include <chrono>
#include <thread>

namespace norvik {

FrameExchange::FrameExchange(int width, int height, int scale)
    : slots_{FramePixels(width, height, 0x00FFFFFF, scale),
             FramePixels(width, height, 0x00FFFFFF, scale)} {}

bool FrameExchange::Put(const FramePixels& frame, const std::atomic<bool>& stop) {
    while (slotFull_[writeIndex_].load(std::memory_order_acquire)) {
        if (stop) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int index = writeIndex_;
    slots_[index].CopyFrom(frame);
    writeIndex_ = 1 - index;
    // The flag is stored after the copy, with release ordering, so Take's acquire load sees the
    // finished pixels.
    slotFull_[index].store(true, std::memory_order_release);
    return true;
}

bool FrameExchange::Take(const std::function<void(const FramePixels&)>& show) {
    const int index = readIndex_;
    if (!slotFull_[index].load(std::memory_order_acquire)) {
        return false;
    }
    show(slots_[index]);
    readIndex_ = 1 - index;
    slotFull_[index].store(false, std::memory_order_release);
    return true;
}

}  // namespace norvik
