#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "download/DownloadImage.h"

namespace norvik {

// Judges a mirror's answer to a block request from its header lines, so that nothing of an
// error page or of bytes other than those asked for is written: only 206 with a Content-Range of
// exactly the asked bytes is taken, or 200 when no range was asked. Interim (1xx) and redirect
// (3xx) answers are passed by; the last answer counts.
class BlockAnswer {
  public:
    // asked: the bytes of the Range header sent; none when the request went without one.
    explicit BlockAnswer(std::optional<ByteRange> asked) : asked_(asked) {}

    // One header line as libcurl hands it over: a status line, a field, or the empty line that
    // ends an answer's header. False when it ended a final answer that is not taken.
    bool OnHeaderLine(const char* line, std::size_t length);
    // Whether a final answer has come whose body may be written.
    bool Taken() const;
    // Whether a final answer has come that is not taken.
    bool Refused() const { return ended_ && !Taken(); }
    // The status of the last answer; 0 before any.
    int Status() const { return status_; }

  private:
    void ReadStatusLine(const char* line, std::size_t length);
    void ReadContentRange(const char* value, std::size_t length);

    std::optional<ByteRange> asked_;
    int status_ = 0;
    std::optional<ByteRange> contentRange_;
    bool ended_ = false;
};

}  // namespace norvik
