/*
 * Get copies and Update changes the state under one lock, so a slow change holds up every reader,
 * the painter included.
 */
#include "ui/SetupWindowState.h"

namespace norvik {

SetupWindowState SharedSetupState::Get() const {
    std::lock_guard<std::mutex> lock(lock_);
    return state_;
}

void SharedSetupState::Update(const std::function<void(SetupWindowState&)>& change) {
    std::lock_guard<std::mutex> lock(lock_);
    change(state_);
}

}  // namespace norvik
