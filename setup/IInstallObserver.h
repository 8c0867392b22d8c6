#pragma once

#include <string>

namespace norvik {

// Where an install attempt stands, in the order the attempt reaches each point.
enum class InstallPhase {
    Downloading,    // a download starts; nothing of it has arrived yet
    DownloadEnded,  // the downloader reported its end, failed or finished
    Downloaded,     // ... and it finished: from now on the install view shows, not the download's
    Installing,     // the download succeeded and the install phase follows
    Unpacking,      // the install phase runs
    Unpacked,       // the product's files are in; the finished page may offer its main button
    Waiting,        // after the unpack: the product's first run and registration follow
    Done,           // the install has ended, successfully or not
};

// Why an attempt ended without installing.
enum class InstallFailure {
    NoManifest,    // the embedded manifest is missing or empty; the attempt just stops
    UnpackFailed,  // the unpack failed; the finished page shows without its main button
};

// What the installed product is, for the finished page's launch.
struct InstallOutcome {
    std::wstring programFolder;  // the folder the product was unpacked into
    bool isX64 = false;          // the installed product's word size
};

// Hears an install attempt as it goes. Every call comes from the attempt's own thread or from a
// thread of its downloader or unpack, with no lock of the sequence held; an observer that drives
// a window hands the work to the UI thread.
class IInstallObserver {
  public:
    virtual ~IInstallObserver() = default;

    virtual void OnPhase(InstallPhase phase) = 0;
    // The download's progress, 0 … 100.
    virtual void OnDownloadPercent(int percent) = 0;
    // The unpack's progress, 0 … 1000.
    virtual void OnInstallPermille(int permille) = 0;
    // The unpack failed: tells the person and returns once they have seen it (or the window is
    // closing).
    virtual void OnUnpackFailed() = 0;
    // The product is installed; the finished page shows. Registration and Done follow.
    virtual void OnFinished(const InstallOutcome& outcome) = 0;
    virtual void OnFailed(InstallFailure failure) = 0;
    // The download failed; "Try Again" starts a new attempt.
    virtual void OnRetryOffered() = 0;
};

}  // namespace norvik
