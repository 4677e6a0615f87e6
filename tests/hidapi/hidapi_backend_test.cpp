// The hidapi back end, the only code between a real board and the application, run against a
// stand-in for the hidapi library: how it finds and opens interfaces, moves reports, and maps
// hidapi's results onto the transport's error codes.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "core/board_identity.h"
#include "core/report.h"
#include "hid/hidapi/hidapi_backend.h"
#include "hid/usb_hid_device.h"
#include "hidapi_standin/hidapi_standin.h"

namespace {

namespace standin = hidapi_standin;

// A report's data as the board sends it: 64 bytes, each telling its position apart.
standin::Bytes BoardReport(unsigned char first) {
    // Each value is cut to its low byte: BoardReport(0x40) runs from 0x40 to 0x7F, while a start
    // above 0xC0 would wrap round past 0xFF.
    standin::Bytes data(64);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(first + i);
    return data;
}

// The failure-mapping test uses this to make sure that unplugging has really taken the node away
// before it tries the transfer. A stat that fails for another reason also counts as no node.
bool NodeExists(const std::string& path) {
    struct stat node;
    return stat(path.c_str(), &node) == 0;
}

class HidapiStandinTest : public testing::Test {
protected:
    void SetUp() override { standin::Reset(); }
    void TearDown() override { standin::Reset(); }

    int PlugInBoard() { return standin::PlugIn(kBoardVendorId, kBoardProductId, kBoardVersion); }
    // Open takes the identity by address, so the constants are copied into locals that live until
    // it returns.
    bool OpenBoard(UsbHidDevice& hid) {
        const int vendor = kBoardVendorId, product = kBoardProductId, version = kBoardVersion;
        return hid.Open(&vendor, &product, &version);
    }

    // Created with the fixture object, before SetUp runs and before a test has plugged in a
    // device. Each test so starts with a back end that has opened nothing.
    std::shared_ptr<HidBackend> backend = CreateHidapiBackend();
};

TEST_F(HidapiStandinTest, InterfacesAreTheEnumeratedDevicesInOrderWithTheirIdentity) {
    standin::PlugIn(0x046D, 0xC52B, 0x1201);
    standin::PlugIn(kBoardVendorId, kBoardProductId, 2);
    // This one has the board's full identity, so only the missing permission can be the reason
    // that index 2 yields nothing.
    const int denied = PlugInBoard();
    standin::DenyAccess(denied);

    struct Expected {
        int index;
        bool opens;
        HidAttributes identity;
    };
    const Expected expected[] = {
        {0, true, {0x046D, 0xC52B, 0x1201}},
        {1, true, {kBoardVendorId, kBoardProductId, 2}},
        {2, false, {}},  // no permission: the interface is skipped, not the end of the search
        {3, false, {}},
        {-1, false, {}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.index);
        std::unique_ptr<HidInterface> interface = backend->OpenInterface(e.index);
        // Compares both ways: an interface that should open but is null fails here, and so does
        // one that opens at an index that should give none.
        ASSERT_EQ(interface != nullptr, e.opens);
        if (!interface) continue;
        HidAttributes attributes;
        ASSERT_TRUE(interface->GetAttributes(attributes));
        EXPECT_EQ(attributes.vendorId, e.identity.vendorId);
        EXPECT_EQ(attributes.productId, e.identity.productId);
        EXPECT_EQ(attributes.version, e.identity.version);
    }
    EXPECT_EQ(standin::Enumerations(), 1) << "a search from index 0 reads the system's list once";
}

// Every decoy ahead of the board fails for its own reason: another vendor and product, another
// version, a product id one higher, or a full match that cannot be opened. The second board
// matches too but comes later in the order, so it must be left alone.
TEST_F(HidapiStandinTest, OpenFindsTheBoardByItsIdentityAmongOtherDevicesAndKeepsNoOtherOpen) {
    const int mouse = standin::PlugIn(0x046D, 0xC52B, 1);
    const int otherVersion = standin::PlugIn(kBoardVendorId, kBoardProductId, 2);
    const int otherProduct = standin::PlugIn(kBoardVendorId, kBoardProductId + 1, kBoardVersion);
    const int noPermission = PlugInBoard();
    standin::DenyAccess(noPermission);
    const int board = PlugInBoard();
    const int secondBoard = PlugInBoard();

    UsbHidDevice hid(backend);
    ASSERT_TRUE(OpenBoard(hid));
    ASSERT_TRUE(hid.IsConnected());
    OutputReport report{};
    EXPECT_EQ(hid.WriteReport(report.data(), kReportSize), ERROR_SUCCESS_CODE);

    EXPECT_EQ(standin::Written(board).size(), 1u);
    for (int other : {mouse, otherVersion, otherProduct, noPermission, secondBoard}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(standin::Written(other).empty());
        EXPECT_EQ(standin::OpenHandles(other), 0) << "interfaces that did not match are closed again";
    }
    EXPECT_EQ(standin::OpenHandles(board), 1);
    hid.Close();
    EXPECT_EQ(standin::OpenHandles(board), 0);
}

// Vendor and product are right for both devices, so the version alone has to turn them down.
TEST_F(HidapiStandinTest, NoBoardOfTheRightVersionIsNotFound) {
    standin::PlugIn(kBoardVendorId, kBoardProductId, 2);
    standin::PlugIn(kBoardVendorId, kBoardProductId, 0x0100);
    UsbHidDevice hid(backend);
    EXPECT_FALSE(OpenBoard(hid));
    EXPECT_FALSE(hid.IsConnected());
}

// hidraw delivers an unnumbered report's data alone; the transport's buffers carry the report id
// in byte 0, so the data go after it.
TEST_F(HidapiStandinTest, AReadPutsTheReportAfterItsIdByteAndNeverAsksForMoreThanFits) {
    const int board = PlugInBoard();
    std::unique_ptr<HidInterface> interface = backend->OpenInterface(0);
    ASSERT_NE(interface, nullptr);
    standin::QueueReport(board, BoardReport(0x40));

    InputReport buffer;
    // A filler outside the report's range of 0x40 to 0x7F, so a byte the read failed to set shows
    // up in the loop below.
    buffer.fill(0xEE);
    ASSERT_EQ(interface->Read(buffer.data(), kReportSize, 250), ERROR_SUCCESS_CODE);
    EXPECT_EQ(buffer[0], 0) << "report id";
    // The data are shifted by one: byte 1 holds 0x40, byte 2 holds 0x41, and so on.
    for (int i = 1; i < kReportSize; ++i) EXPECT_EQ(buffer[i], 0x40 + i - 1) << "byte " << i;
    // The data start at byte 1, so asking for the full kReportSize there would let the library
    // write one byte past the end of the buffer.
    EXPECT_EQ(standin::LastReadLength(board), static_cast<std::size_t>(kReportSize - 1));
    EXPECT_EQ(standin::LastReadTimeoutMs(board), 250);
}

// hidapi takes byte 0 of a write as the report id; the board's configuration report has id 0.
TEST_F(HidapiStandinTest, AWriteHandsTheWholeReportWithItsIdByteToHidapi) {
    const int board = PlugInBoard();
    std::unique_ptr<HidInterface> interface = backend->OpenInterface(0);
    ASSERT_NE(interface, nullptr);
    OutputReport report;
    RegisterSet registers;
    EncodeConfiguration(registers, 1, report);

    ASSERT_EQ(interface->Write(report.data(), kReportSize), ERROR_SUCCESS_CODE);
    const auto written = standin::Written(board);
    ASSERT_EQ(written.size(), 1u);
    // Compared as whole vectors, so a dropped id byte, an added byte or a changed length would
    // each fail.
    EXPECT_EQ(written[0], standin::Bytes(report.begin(), report.end()));
}

TEST_F(HidapiStandinTest, AReadThatTimesOutFailsWithTheTimeoutCodeAndLeavesTheBufferAlone) {
    const int board = PlugInBoard();
    std::unique_ptr<HidInterface> interface = backend->OpenInterface(0);
    ASSERT_NE(interface, nullptr);
    InputReport buffer;
    buffer.fill(0xEE);
    EXPECT_EQ(interface->Read(buffer.data(), kReportSize, 30), ERROR_TIMEOUT_CODE);
    InputReport untouched;
    untouched.fill(0xEE);
    EXPECT_EQ(buffer, untouched);
    EXPECT_EQ(standin::LastReadTimeoutMs(board), 30);
}

// Only an unplugged board is "not connected"; any other failure is a failed transfer, which the
// callers ignore.
TEST_F(HidapiStandinTest, FailuresMapToNotConnectedOnlyWhenTheBoardIsGone) {
    struct Case {
        const char* name;
        bool unplug;
        int error;  // errno of the failed hidapi call
        bool read;
        int expected;
    };
    // The errno alone does not settle the result: EIO means not connected once the node is gone,
    // but a failed transfer while the node is there. ENODEV means not connected even with the node
    // in place, and a hang-up that leaves errno at 0 still has to be recognised.
    const Case cases[] = {
        {"read after unplug, EIO", true, EIO, true, ERROR_DEVICE_NOT_CONNECTED},
        {"read after unplug, hang-up without errno", true, 0, true, ERROR_DEVICE_NOT_CONNECTED},
        {"write after unplug, ENODEV", true, ENODEV, false, ERROR_DEVICE_NOT_CONNECTED},
        {"read failing with ENODEV", false, ENODEV, true, ERROR_DEVICE_NOT_CONNECTED},
        {"read failing with EIO while plugged in", false, EIO, true, ERROR_GEN_FAILURE_CODE},
        {"write failing with EIO while plugged in", false, EIO, false, ERROR_GEN_FAILURE_CODE},
        {"write failing with EPIPE while plugged in", false, EPIPE, false, ERROR_GEN_FAILURE_CODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole table, so each case clears the devices itself. The case's
        // board then is the only device and sits at index 0, and the new back end holds no list
        // from the case before.
        standin::Reset();
        std::shared_ptr<HidBackend> fresh = CreateHidapiBackend();
        const int board = PlugInBoard();
        std::unique_ptr<HidInterface> interface = fresh->OpenInterface(0);
        ASSERT_NE(interface, nullptr);
        if (c.unplug) {
            standin::Unplug(board, c.error);
            ASSERT_FALSE(NodeExists(standin::NodePath(board)));
        } else {
            standin::FailNextTransfer(board, c.error);
        }
        Report buffer{};
        const int result = c.read ? interface->Read(buffer.data(), kReportSize, 100)
                                  : interface->Write(buffer.data(), kReportSize);
        EXPECT_EQ(result, c.expected);
    }
}

// A read interrupted by a signal goes on waiting; a short report is a failed transfer, never a
// report holding the previous one's tail.
TEST_F(HidapiStandinTest, AnInterruptedReadIsRetriedAndAShortOneFails) {
    const int board = PlugInBoard();
    std::unique_ptr<HidInterface> interface = backend->OpenInterface(0);
    ASSERT_NE(interface, nullptr);
    InputReport buffer;

    standin::FailNextTransfer(board, EINTR);
    standin::QueueReport(board, BoardReport(0x10));
    ASSERT_EQ(interface->Read(buffer.data(), kReportSize, 100), ERROR_SUCCESS_CODE);
    EXPECT_EQ(buffer[1], 0x10);

    // 40 data bytes where a full report has 64.
    standin::QueueReport(board, standin::Bytes(40, 0x77));
    buffer.fill(0xEE);
    EXPECT_EQ(interface->Read(buffer.data(), kReportSize, 100), ERROR_GEN_FAILURE_CODE);
    standin::QueueReport(board, BoardReport(0x20));
    ASSERT_EQ(interface->Read(buffer.data(), kReportSize, 100), ERROR_SUCCESS_CODE);
    // The last data byte, 0x5F, has to come from the new report. It also shows that the failed
    // short read does not spoil the next one.
    EXPECT_EQ(buffer[64], 0x20 + 63);
}

// The wait a signal interrupted goes on for what was left of its time limit, not the whole again.
TEST_F(HidapiStandinTest, AnInterruptedReadWaitsOnlyTheTimeLeft) {
    const int board = PlugInBoard();
    std::unique_ptr<HidInterface> interface = backend->OpenInterface(0);
    ASSERT_NE(interface, nullptr);
    InputReport buffer;
    standin::InterruptNextReadAfter(board, 60);
    EXPECT_EQ(interface->Read(buffer.data(), kReportSize, 100), ERROR_TIMEOUT_CODE);
    // The interrupted read and one retry, which finds nothing and so ends in the timeout.
    EXPECT_EQ(standin::Reads(board), 2);
    EXPECT_LE(standin::LastReadTimeoutMs(board), 40);
}

TEST_F(HidapiStandinTest, AnUnpluggedBoardAnswersNotConnectedAndIsFoundAgainOnlyOncePluggedBackIn) {
    const int board = PlugInBoard();
    UsbHidDevice hid(backend);
    ASSERT_TRUE(OpenBoard(hid));
    standin::Unplug(board, EIO);

    InputReport buffer{};
    EXPECT_EQ(hid.ReadReport(buffer.data(), kReportSize), ERROR_DEVICE_NOT_CONNECTED);
    OutputReport report{};
    EXPECT_EQ(hid.WriteReport(report.data(), kReportSize), ERROR_DEVICE_NOT_CONNECTED);
    hid.Close();
    EXPECT_EQ(standin::OpenHandles(board), 0);

    EXPECT_FALSE(OpenBoard(hid));
    const int pluggedBack = PlugInBoard();
    ASSERT_TRUE(OpenBoard(hid));
    EXPECT_EQ(hid.WriteReport(report.data(), kReportSize), ERROR_SUCCESS_CODE);
    EXPECT_EQ(standin::Written(pluggedBack).size(), 1u);
}

TEST_F(HidapiStandinTest, EveryReadOfTheTransportHasATimeLimit) {
    const int board = PlugInBoard();
    UsbHidDevice hid(backend);
    ASSERT_TRUE(OpenBoard(hid));
    InputReport buffer{};
    EXPECT_EQ(hid.ReadReport(buffer.data(), kReportSize), ERROR_TIMEOUT_CODE);
    EXPECT_GT(standin::LastReadTimeoutMs(board), 0) << "a negative limit would wait for ever";
}

// Reports the board queued before the open are old; the first frame read must be a current one.
TEST_F(HidapiStandinTest, OpeningDrainsReportsQueuedBeforehandWithoutWaiting) {
    const int board = PlugInBoard();
    for (unsigned char first : {0x10, 0x20, 0x30}) standin::QueueReport(board, BoardReport(first));
    UsbHidDevice hid(backend);
    ASSERT_TRUE(OpenBoard(hid));
    EXPECT_EQ(standin::QueuedReports(board), 0u);
    EXPECT_EQ(standin::LastReadTimeoutMs(board), 0) << "draining does not wait for reports to come";

    // Queued after the open, so it must be the first report read; 0x10, 0x20 or 0x30 in byte 1
    // would be one left over from before.
    standin::QueueReport(board, BoardReport(0x70));
    InputReport buffer{};
    ASSERT_EQ(hid.ReadReport(buffer.data(), kReportSize), ERROR_SUCCESS_CODE);
    EXPECT_EQ(buffer[1], 0x70);
}

// A drain that stopped only at an empty queue would never return here, and the test would hang
// instead of failing. The 1000 reads are a generous ceiling for the test, not the exact number the
// back end makes.
TEST_F(HidapiStandinTest, ABoardThatNeverStopsSendingDoesNotHoldTheOpenForEver) {
    const int board = PlugInBoard();
    standin::SendWithoutEnd(board);
    UsbHidDevice hid(backend);
    ASSERT_TRUE(OpenBoard(hid));
    EXPECT_TRUE(hid.IsConnected());
    EXPECT_LE(standin::Reads(board), 1000);
}

}  // namespace
