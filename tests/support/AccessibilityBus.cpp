/*
 * Starts a private D-Bus daemon from a config file written into the folder, then reads the address
 * the daemon prints on a spare descriptor. It then starts the AT-SPI registry with that address in
 * its environment. The address is published only once the bus reports that the registry's name has
 * an owner. Any failure along the way leaves the address empty, and the destructor stops the
 * registry before the daemon.
 */
#include "tests/support/AccessibilityBus.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <vector>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik::testing {
namespace {

using namespace std::chrono_literals;

// Anyone on the machine may connect (the program under test may run as the desktop user); no
// service is started on demand, so every process on the bus is one the test started.
std::string BusConfig(const std::string& socket) {
    // The bus listens on a unix socket at the given path and uses EXTERNAL authentication. The
    // default policy lets every user connect, send anywhere, eavesdrop and own any name.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>accessibility</type>\n"
           "  <listen>unix:path=" +
           socket +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// The first line the daemon writes to the descriptor, within 10 s.
std::string ReadLine(int descriptor) {
    // Reads one byte at a time so nothing past the newline is taken from the pipe. It polls in 100
    // ms steps, and on end of file or at the deadline it returns whatever it has, which may be
    // empty.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    char letter;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{descriptor, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) {
            continue;
        }
        // A read of 0 bytes means the daemon closed its end, so the partial line is returned.
        if (read(descriptor, &letter, 1) != 1 || letter == '\n') {
            break;
        }
        line += letter;
    }
    return line;
}

bool RegistryServes(const std::string& address) {
    // NameHasOwner asks the daemon itself whether any connection owns the registry's name, and
    // --print-reply makes dbus-send print the answer as "boolean true" or "boolean false".
    ChildProcess ask({"/usr/bin/dbus-send", "--bus=" + address, "--print-reply",
                      "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry"},
                     {});
    const std::string reply = ask.ReadOutput(5s);
    // Reaps dbus-send after its output is read, so each poll of WaitUntil leaves no finished child
    // behind.
    ask.Wait(5s);
    return reply.find("boolean true") != std::string::npos;
}

}  // namespace

AccessibilityBus::AccessibilityBus(const std::string& folder) {
    const std::string config = folder + "/accessibility-bus.conf";
    WriteTextFile(config, BusConfig(folder + "/accessibility-bus"));
    int printed = -1;
    // --print-address=3 makes the daemon write its address to descriptor 3, which ChildProcess
    // wires to a pipe whose read end comes back in printed.
    bus_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config, "--nofork",
                                 "--print-address=3"},
        std::map<std::string, std::string>{}, 3, &printed);
    // On any early return address_ stays empty, which is how Address() reports that the bus did
    // not start.
    if (!bus_->Started() || printed < 0) {
        return;
    }
    const std::string address = ReadLine(printed);
    close(printed);
    if (address.empty()) {
        return;
    }
    registry_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/libexec/at-spi2-registryd"},
        std::map<std::string, std::string>{{"AT_SPI_BUS_ADDRESS", address}});
    // Asks the bus every 100 ms for up to 10 s; address_ is set only when the registry is seen
    // serving.
    if (registry_->Started() && WaitUntil([&] { return RegistryServes(address); }, 10s, 100ms)) {
        address_ = address;
    }
}

// The registry is a client of the bus, so it is stopped first, while the bus it is connected to
// still runs.
AccessibilityBus::~AccessibilityBus() {
    if (registry_) {
        registry_->Stop();
    }
    if (bus_) {
        bus_->Stop();
    }
}

}  // namespace norvik::testing
