/*
 * Decides whether a JSON reply has "result" as an object holding a boolean "res" that is true.
 */
#include "telemetry/ReportAnswer.h"

#include <nlohmann/json.hpp>

namespace norvik {

bool IsAcceptedAnswer(const std::string& answer) {
    // With exceptions off, bad input yields a discarded value, which is not an object and so gives
    // false.
    const nlohmann::json parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object()) {
        return false;
    }
    const auto result = parsed.find("result");
    if (result == parsed.end() || !result->is_object()) {
        return false;
    }
    const auto accepted = result->find("res");
    return accepted != result->end() && accepted->is_boolean() && accepted->get<bool>();
}

}  // namespace norvik
