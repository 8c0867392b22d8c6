#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvik {

// The parts of a multipart/form-data POST, in the order they are sent.
class MultipartForm {
  public:
    void AddText(std::string name, std::string value);
    // A file part sent under fileName (the file's own name when empty); left out when, at
    // sending, no regular file of the user the setup works for stands at path (a link there is
    // never followed).
    void AddFileIfPresent(std::string name, std::string path, std::string fileName = "");

    struct Part {
        std::string name;
        std::string value;  // the text, or the file's path
        bool isFile = false;
        std::string fileName;
    };
    const std::vector<Part>& Parts() const { return parts_; }

  private:
    std::vector<Part> parts_;
};

// Limits of a form post; 0 leaves that limit out.
struct FormPostLimits {
    long totalSeconds = 0;
    long connectSeconds = 0;
    // Ends a transfer that moves less than 1 byte/s for this long (a silent peer).
    long stallSeconds = 0;
    // Ends the transfer once the answer grows beyond this (an endless body).
    std::size_t maxAnswerBytes = 0;
};

// POSTs the form to url (NOSIGNAL, the answer's body into answer; an https address talks
// https only, redirects included). libcurl's result code: 0 when the transfer succeeded,
// whatever the answer says.
int PostMultipartForm(const std::string& url, const MultipartForm& form,
                      const FormPostLimits& limits, std::string& answer);

}  // namespace norvik
