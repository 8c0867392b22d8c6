#include "net/MultipartForm.h"

#include <curl/curl.h>

#include <memory>

#include "net/EasyHandle.h"
#include "platform/FileChecks.h"

namespace norvik {
namespace {

struct MimeDeleter {
    void operator()(curl_mime* form) const { curl_mime_free(form); }
};
using MimeForm = std::unique_ptr<curl_mime, MimeDeleter>;

bool AddTextPart(curl_mime* form, const MultipartForm::Part& text) {
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, text.name.c_str()) == CURLE_OK &&
           curl_mime_data(part, text.value.data(), text.value.size()) == CURLE_OK;
}

// The one place an attachment is opened.
bool AddFilePartIfPresent(curl_mime* form, const MultipartForm::Part& file) {
    if (!IsRegularFile(file.value)) {
        return true;
    }
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, file.name.c_str()) == CURLE_OK &&
           curl_mime_filedata(part, file.value.c_str()) == CURLE_OK;
}

bool AddParts(curl_mime* form, const MultipartForm& parts) {
    for (const MultipartForm::Part& part : parts.Parts()) {
        if (!(part.isFile ? AddFilePartIfPresent(form, part) : AddTextPart(form, part))) {
            return false;
        }
    }
    return true;
}

}  // namespace

void MultipartForm::AddText(std::string name, std::string value) {
    parts_.push_back(Part{std::move(name), std::move(value), false});
}

void MultipartForm::AddFileIfPresent(std::string name, std::string path) {
    parts_.push_back(Part{std::move(name), std::move(path), true});
}

int PostMultipartForm(const std::string& url, const MultipartForm& parts,
                      const FormPostLimits& limits, std::string& answer) {
    MimeForm form;  // released after the handle that refers to it
    EasyHandle transfer = NewEasyHandle(url);
    if (transfer) {
        form.reset(curl_mime_init(transfer.get()));
    }
    if (!form || !AddParts(form.get(), parts)) {
        return CURLE_FAILED_INIT;
    }
    CURL* handle = transfer.get();
    if (limits.totalSeconds > 0) {
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.totalSeconds);
    }
    curl_easy_setopt(handle, CURLOPT_POST, 1L);  // before the form, which sets the body kind
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
    CollectBodyInto(handle, answer);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(handle);
}

}  // namespace norvik
