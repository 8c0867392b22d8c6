#pragma once

#include <string>
#include <vector>

namespace norvik {

// The parts of a multipart/form-data POST, in the order they are sent.
class MultipartForm {
  public:
    void AddText(std::string name, std::string value);
    // A file part under the file's own name; left out when, at sending, no regular file of the
    // user the setup works for stands at path (a link there is never followed).
    void AddFileIfPresent(std::string name, std::string path);

    struct Part {
        std::string name;
        std::string value;  // the text, or the file's path
        bool isFile = false;
    };
    const std::vector<Part>& Parts() const { return parts_; }

  private:
    std::vector<Part> parts_;
};

// Time limits of a form post, in seconds; 0 leaves that limit out.
struct FormPostLimits {
    long totalSeconds = 0;
};

// POSTs the form to url (NOSIGNAL, the answer's body into answer). libcurl's result code:
// 0 when the transfer succeeded, whatever the answer says.
int PostMultipartForm(const std::string& url, const MultipartForm& form,
                      const FormPostLimits& limits, std::string& answer);

}  // namespace norvik
