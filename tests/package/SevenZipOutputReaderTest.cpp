/*
 * Feeds recorded 7-Zip console output to SevenZipOutputReader twice: once in a single Consume call
 * and once a byte at a time. It then checks that both runs report the same error codes and
 * percentages through the two callbacks. The reader hands the callbacks only the context pointer,
 * so each reader gets its own Events, which must outlive it.
 */
#include "package/SevenZipOutputReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "package/I7zFileInfoCallback.h"

namespace norvik {
namespace {

struct Events {
    std::vector<std::int32_t> errors;
    std::vector<std::int32_t> percents;
};

void RememberError(void* context, std::int32_t code) {
    static_cast<Events*>(context)->errors.push_back(code);
}

// Every percentage in these outputs is expected to arrive with a zero high word, so only the low
// value is kept.
void RememberPercent(void* context, std::int32_t value, std::int32_t high) {
    EXPECT_EQ(high, 0);
    static_cast<Events*>(context)->percents.push_back(value);
}

// What the console printed for runs of damaged, wrong-password and locked archives.
TEST(SevenZipOutputReaderTest, EventsDoNotDependOnHowTheOutputIsCut) {
    struct Case {
        std::string output;
        std::vector<std::int32_t> errors;
        std::vector<std::int32_t> percents;
    };
    // The backspace and carriage-return runs are console redraws. By the expectations, "100 %"
    // with a space and the "50%" inside a file name give no percentage. The trailing "7%", which
    // has no line end after it, still counts.
    const Case cases[] = {
        {"Blocks = 3\n\n  0%\b\b\b\b    \b\b\b\bERROR: Data Error : g.txt\n 42% 1 - g.txt\b\b"
         "\b\b\b\b\b\b\b\b\b\b\b\b 96% 1 - g.txt\b\b\b\b\b\b\b\b\b\b\b\b\b\b\nSub items "
         "Errors: 1\n\nArchives with Errors: 1\n\nSub items Errors: 1\n",
         {k7zItemDataError, k7zArchivesWithErrors},
         {42, 96}},
        {"  0%\b\b\b\b    \b\b\b\bERROR: CRC Failed in encrypted file. Wrong password? : f\n"
         "100% T f\b\b\b\b\b\b\b\b\r100% T f\nSub items Errors: 1\n",
         {k7zItemDataError, k7zArchivesWithErrors},
         {100}},
        {"Extracting archive: enc.7z\n\nEnter password (will not be echoed):\n\n\n\nBreak "
         "signaled\n",
         {k7zPasswordNeeded},
         {}},
        {"Scanning\n  0M Scan\b\b\b\b\b\b\b\b\b1 file\n 100 % x\nPath = 50%.txt\n7%", {}, {7}},
    };
    for (const Case& c : cases) {
        Events whole;
        SevenZipOutputReader wholeReader(&whole, RememberError, RememberPercent);
        wholeReader.Consume(c.output.data(), c.output.size());
        wholeReader.Finish();
        Events bytewise;
        SevenZipOutputReader bytewiseReader(&bytewise, RememberError, RememberPercent);
        // Splitting at every byte cuts each marker, each backspace run and each line end at every
        // possible point.
        for (const char byte : c.output) {
            bytewiseReader.Consume(&byte, 1);
        }
        // Finish follows the last Consume in both runs, so text still held without a line end is
        // handled the same way in each.
        bytewiseReader.Finish();
        for (const Events* events : {&whole, &bytewise}) {
            EXPECT_EQ(events->errors, c.errors) << c.output;
            EXPECT_EQ(events->percents, c.percents) << c.output;
        }
    }
}

}  // namespace
}  // namespace norvik
