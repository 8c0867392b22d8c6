#pragma once

#include <string>

namespace norvik {

// Whether the statistics service accepted a report: its answer is JSON whose object "result"
// holds the boolean "res" true. Anything else (other JSON, text, nothing) is a refusal.
bool IsAcceptedAnswer(const std::string& answer);

}  // namespace norvik
