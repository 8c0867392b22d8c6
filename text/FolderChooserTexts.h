#pragma once

#include <string>

namespace norvik {

// The label of the folder chooser's accept button: the button the prompt tells the user to
// click. That is okText (the language's "OK" text) when the prompt names it; a prompt that names
// the plain "OK" instead gets "OK"; otherwise okText.
std::wstring FolderChooserAcceptLabel(const std::wstring& prompt, const std::wstring& okText);

}  // namespace norvik
