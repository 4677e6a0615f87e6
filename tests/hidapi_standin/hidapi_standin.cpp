/*
 * Answers hidapi calls from a list of pretend devices held in one process-wide State behind a
 * mutex. Tests change and inspect that State through the functions in namespace hidapi_standin,
 * while the extern "C" functions serve the code under test, finding a device by its path on
 * opening and by its number from then on. Each plugged-in device has an empty file as its node, so
 * its presence can be checked on disk; its reports exist only in memory. A number stays valid
 * after Unplug but not after Reset, so handles have to be closed before Reset is called.
 */
#include "hidapi_standin.h"

#include <hidapi.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// One pretend device: its identity, the faults a test has set up for it, the reports in both
// directions, and what the library calls have left on record.
struct Device {
    unsigned short vendorId = 0;
    unsigned short productId = 0;
    unsigned short release = 0;
    std::string path;
    bool pluggedIn = true;
    bool accessDenied = false;
    bool sendsWithoutEnd = false;
    // Used only once the device is unplugged; failures while it is plugged in come from
    // nextFailure.
    int readErrno = 0;
    // Optional and not a plain int, because 0 is itself an errno a test may ask for.
    std::optional<int> nextFailure;
    int nextReadInterruptedAfterMs = -1;  // -1: not
    std::deque<hidapi_standin::Bytes> queued;
    std::vector<hidapi_standin::Bytes> written;
    int openHandles = 0;
    int reads = 0;
    int lastReadTimeoutMs = 0;
    std::size_t lastReadLength = 0;
};

// A full input report of the board: 64 data bytes.
constexpr std::size_t kReportDataBytes = 64;

struct State {
    std::mutex mutex;
    // A device's position is its number, so entries are never removed singly, only all at once by
    // Reset.
    std::deque<Device> devices;  // by number, in the order plugged in
    std::string directory;
    int enumerations = 0;
};

State& TheState() {
    static State state;
    return state;
}

// Takes no lock itself, since Reset calls it with the mutex already held. Unplugged devices are
// passed over because Unplug has removed their nodes.
void RemoveNodes(State& state) {
    for (const Device& device : state.devices) {
        if (device.pluggedIn) std::remove(device.path.c_str());
    }
}

// rmdir removes only an empty directory, so the nodes have to go first.
void RemoveScratchDirectory() {
    State& state = TheState();
    RemoveNodes(state);
    if (!state.directory.empty()) rmdir(state.directory.c_str());
}

// The directory is made for the first device plugged in and then kept for the life of the process,
// across every Reset.
const std::string& ScratchDirectory(State& state) {
    if (state.directory.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hidapi-standin-XXXXXX";
        // mkdtemp replaces the X's in the string itself, so afterwards the pattern holds the real
        // name.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        state.directory = pattern;
        // Registered after the State was constructed, so at exit the handler runs before the State
        // is destroyed and can still read it.
        std::atexit(RemoveScratchDirectory);
    }
    return state.directory;
}

// at() throws for a number that was not given out. A negative number turns into a huge index and
// is caught the same way.
Device& At(State& state, int device) { return state.devices.at(static_cast<std::size_t>(device)); }

}  // namespace

// The handle hidapi.h leaves opaque. It carries the device's number and not a pointer, and every
// call looks the device up again under the lock.
struct hid_device_ {
    int device;
};

namespace hidapi_standin {

void Reset() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    RemoveNodes(state);
    state.devices.clear();
    state.enumerations = 0;
}

int PlugIn(unsigned short vendorId, unsigned short productId, unsigned short release) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Device device;
    device.vendorId = vendorId;
    device.productId = productId;
    device.release = release;
    // The count before the push is the number the device is about to get, so device 0 has the node
    // hidraw0.
    device.path = ScratchDirectory(state) + "/hidraw" + std::to_string(state.devices.size());
    std::FILE* node = std::fopen(device.path.c_str(), "w");
    if (node == nullptr) std::abort();
    std::fclose(node);
    state.devices.push_back(std::move(device));
    return static_cast<int>(state.devices.size()) - 1;
}

// The device stays in the list with its handles and records. A second call only changes the errno,
// as the node is already gone.
void Unplug(int device, int readErrno) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Device& d = At(state, device);
    if (d.pluggedIn) std::remove(d.path.c_str());
    d.pluggedIn = false;
    d.readErrno = readErrno;
}

void DenyAccess(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    At(state, device).accessDenied = true;
}

// The size is not checked, so that a test can queue a short report.
void QueueReport(int device, Bytes data) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    At(state, device).queued.push_back(std::move(data));
}

// Reports queued by the test are still delivered first; the endless ones are all zeros.
void SendWithoutEnd(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    At(state, device).sendsWithoutEnd = true;
}

void InterruptNextReadAfter(int device, int milliseconds) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    At(state, device).nextReadInterruptedAfterMs = milliseconds;
}

// Holds for one transfer, whichever of read or write comes first. A second call before that
// replaces the errno.
void FailNextTransfer(int device, int error) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    At(state, device).nextFailure = error;
}

// Still answers after Unplug, so that a test can check that the node has gone.
std::string NodePath(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).path;
}

std::size_t QueuedReports(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).queued.size();
}

std::vector<Bytes> Written(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).written;
}

int OpenHandles(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).openHandles;
}

int Reads(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).reads;
}

int LastReadTimeoutMs(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).lastReadTimeoutMs;
}

std::size_t LastReadLength(int device) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return At(state, device).lastReadLength;
}

int Enumerations() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    return state.enumerations;
}

}  // namespace hidapi_standin

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    ++state.enumerations;
    hid_device_info* first = nullptr;
    // Points at the link to fill next, so entries are appended in plug-in order and the first
    // needs no special case.
    hid_device_info** next = &first;
    for (const Device& device : state.devices) {
        if (!device.pluggedIn) continue;
        if (vendor_id != 0 && vendor_id != device.vendorId) continue;
        if (product_id != 0 && product_id != device.productId) continue;
        // Zeroed memory leaves the strings not set below null and ends the list with a null next.
        // It comes from calloc and strdup because hid_free_enumeration releases it with free.
        auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup(device.path.c_str());
        info->vendor_id = device.vendorId;
        info->product_id = device.productId;
        info->release_number = device.release;
        info->interface_number = 0;
        info->bus_type = HID_API_BUS_USB;
        *next = info;
        next = &info->next;
    }
    return first;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    while (devs != nullptr) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    for (std::size_t number = 0; number < state.devices.size(); ++number) {
        Device& device = state.devices[number];
        if (!device.pluggedIn || device.path != path) continue;
        if (device.accessDenied) {
            errno = EACCES;
            return nullptr;
        }
        // Counted only when the open succeeds, so a denied or missing device leaves the count as
        // it was.
        ++device.openHandles;
        return new hid_device{static_cast<int>(number)};
    }
    errno = ENOENT;
    return nullptr;
}

// Works for an unplugged device as well, since its number still leads to its entry.
void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (dev == nullptr) return;
    State& state = TheState();
    {
        std::lock_guard lock(state.mutex);
        --At(state, dev->device).openHandles;
    }
    delete dev;
}

// The order of the checks decides which fault wins: unplugged first, then a set failure, then an
// interruption, and only then the reports. A fault therefore leaves the queue untouched for the
// next read.
int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length,
                                                  int milliseconds) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Device& device = At(state, dev->device);
    ++device.reads;
    device.lastReadTimeoutMs = milliseconds;
    device.lastReadLength = length;
    if (!device.pluggedIn) {
        errno = device.readErrno;
        return -1;
    }
    if (device.nextFailure) {
        errno = *device.nextFailure;
        device.nextFailure.reset();
        return -1;
    }
    if (device.nextReadInterruptedAfterMs >= 0) {
        // The mutex stays held during the sleep, so calls from other threads wait until it is
        // over.
        std::this_thread::sleep_for(std::chrono::milliseconds(device.nextReadInterruptedAfterMs));
        device.nextReadInterruptedAfterMs = -1;
        errno = EINTR;
        return -1;
    }
    hidapi_standin::Bytes report;
    if (!device.queued.empty()) {
        report = std::move(device.queued.front());
        device.queued.pop_front();
    } else if (device.sendsWithoutEnd) {
        report.assign(kReportDataBytes, 0);
    } else {
        // Nothing arrives within the time limit; the stand-in does not make the test wait for it.
        return 0;
    }
    // A report is used up by one read even if it does not fit: with a length of 10, a 64-byte
    // report gives its first 10 bytes and the other 54 are dropped.
    const std::size_t copied = std::min(length, report.size());
    std::copy_n(report.begin(), copied, data);
    return static_cast<int>(copied);
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    Device& device = At(state, dev->device);
    if (!device.pluggedIn) {
        // Fixed here, whatever errno was given to Unplug.
        errno = ENODEV;
        return -1;
    }
    if (device.nextFailure) {
        errno = *device.nextFailure;
        device.nextFailure.reset();
        return -1;
    }
    // Recorded only once both failure checks are passed, so a failed write leaves no trace.
    device.written.emplace_back(data, data + length);
    return static_cast<int>(length);
}

}  // extern "C"
