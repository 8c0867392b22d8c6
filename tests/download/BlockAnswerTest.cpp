/*
 * Drives BlockAnswer with HTTP header lines, one OnHeaderLine call per line, and checks what it
 * decides for a request that asked for one byte range or for the whole file. A table of cases
 * gives the lines and the expected Taken and Status. Refused, and the result of the last
 * OnHeaderLine call, are checked against whether the header ended. The cases show that only the
 * final answer after redirects and interim answers counts. A 206 must carry exactly the asked
 * range, in bytes and with a size, and without an asked range only a 200 is taken.
 */
#include "download/BlockAnswer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvik {
namespace {

struct AnswerCase {
    const char* name;
    // std::nullopt means the whole file was asked for, with no range.
    std::optional<ByteRange> asked;
    std::vector<std::string> lines;  // as libcurl hands them over, each with its line end
    bool taken;
    // The status of the last status line read; 0 when there was none.
    int status;
};

TEST(BlockAnswerTest, OnlyTheAskedBytesOrAWholeFileAskedForWholeAreTaken) {
    // Bytes 100 to 199, both included, as the Content-Range "bytes 100-199/1000" of the taken case
    // shows.
    const ByteRange asked{100, 199};
    const AnswerCase cases[] = {
        {"206 with the asked range",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n", "\r\n"},
         true,
         206},
        {"HTTP/2, lower case, size unknown",
         asked,
         {"HTTP/2 206\r\n", "content-range: bytes 100-199/*\r\n", "\r\n"},
         true,
         206},
        {"206 with another range",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-99/1000\r\n", "\r\n"},
         false,
         206},
        {"206 without a range", asked, {"HTTP/1.1 206 Partial Content\r\n", "\r\n"}, false, 206},
        {"range ignored: 200 with the whole file",
         asked,
         {"HTTP/1.1 200 OK\r\n", "Content-Length: 1000\r\n", "\r\n"},
         false,
         200},
        {"error page",
         asked,
         {"HTTP/1.1 503 Service Unavailable\r\n", "Content-Type: text/html\r\n", "\r\n"},
         false,
         503},
        {"range backwards",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 199-100/1000\r\n", "\r\n"},
         false,
         206},
        {"range in another unit",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: items 100-199/1000\r\n", "\r\n"},
         false,
         206},
        {"range without its size",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199\r\n", "\r\n"},
         false,
         206},
        {"range past 32 bits",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-4294967395/1\r\n", "\r\n"},
         false,
         206},
        {"a redirect, then the range",
         asked,
         {"HTTP/1.1 302 Found\r\n", "Location: http://127.0.0.3/x\r\n", "\r\n",
          "HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n", "\r\n"},
         true,
         206},
        {"a range on the redirect only",
         asked,
         {"HTTP/1.1 302 Found\r\n", "Content-Range: bytes 100-199/1000\r\n", "\r\n",
          "HTTP/1.1 206 Partial Content\r\n", "\r\n"},
         false,
         206},
        {"an interim answer first",
         asked,
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 206 Partial Content\r\n",
          "Content-Range: bytes 100-199/1000\r\n", "\r\n"},
         true,
         206},
        {"header not ended",
         asked,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 100-199/1000\r\n"},
         false,
         206},
        {"no range asked: 200", std::nullopt, {"HTTP/1.1 200 OK\n", "\n"}, true, 200},
        {"no range asked: 206",
         std::nullopt,
         {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-9/1000\r\n", "\r\n"},
         false,
         206},
        {"no status line", std::nullopt, {"garbage\r\n", "\r\n"}, false, 0},
    };
    for (const AnswerCase& test : cases) {
        // A fresh answer for each case, so nothing carries over from one case to the next.
        BlockAnswer answer(test.asked);
        bool refusedAtEnd = false;
        for (const std::string& line : test.lines) {
            // Only the last line's return value is kept, so a refusal must come with the line that
            // ends the header, not before it.
            refusedAtEnd = !answer.OnHeaderLine(line.data(), line.size());
        }
        EXPECT_EQ(answer.Taken(), test.taken) << test.name;
        EXPECT_EQ(answer.Status(), test.status) << test.name;
        // A blank line, with or without \r, ends the header; "header not ended" leaves it open and
        // expects no refusal yet.
        const bool ended = test.lines.back() == "\r\n" || test.lines.back() == "\n";
        // An answer that is not taken ends the transfer as soon as its header ends.
        EXPECT_EQ(refusedAtEnd, ended && !test.taken) << test.name;
        EXPECT_EQ(answer.Refused(), ended && !test.taken) << test.name;
    }
}

}  // namespace
}  // namespace norvik
