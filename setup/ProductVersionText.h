#pragma once

namespace norvik {

class SetupDlg;

// The version-text thread's work: reads the product version text of the profile's word size
// from the program's resources and, when it is a version text (longer than 5 characters and
// starting with "1"), shows it in the version label with "official" in the UI language and keeps
// it as the product version text. A missing text turns the window to its retry layout.
void LoadProductVersionText(SetupDlg& window);

}  // namespace norvik
