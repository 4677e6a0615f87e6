// Finding, opening, closing the board and moving reports, on a simulated bus.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/board_identity.h"
#include "core/report.h"
#include "hid/hidapi/hidapi_backend.h"
#include "hid/usb_hid_device.h"
#include "sim/interface_board.h"
#include "sim/sim_bus.h"
#include "support/recording_board.h"

namespace {

constexpr int kVendor = kBoardVendorId;
constexpr int kProduct = kBoardProductId;
constexpr int kVersion = kBoardVersion;

// A HID device that counts what reaches it.
class CountingDevice : public SimDevice {
public:
    using SimDevice::SimDevice;
    // The base class answers first and a write counts only when it succeeded, so writes shows
    // which device a report really reached.
    int HandleWrite(const unsigned char* buffer, int length) override {
        const int result = SimDevice::HandleWrite(buffer, length);
        if (result == ERROR_SUCCESS_CODE) ++writes;
        return result;
    }
    void HandleDiscardQueued() override { ++discards; }
    int writes = 0;
    int discards = 0;
};

class UsbHidDeviceTest : public testing::Test {
protected:
    // The order of calls is the order of indexes on the bus, which the tests below rely on. The
    // values are narrowed to 16 bits here, so a negative argument would wrap.
    std::shared_ptr<CountingDevice> Add(int vendor, int product, int version) {
        auto device = std::make_shared<CountingDevice>(HidAttributes{static_cast<std::uint16_t>(vendor),
                                                                     static_cast<std::uint16_t>(product),
                                                                     static_cast<std::uint16_t>(version)});
        bus->AddDevice(device);
        return device;
    }
    std::shared_ptr<RecordingBoard> AddBoard() {
        auto board = std::make_shared<RecordingBoard>(nullptr);
        bus->AddDevice(board);
        return board;
    }
    bool OpenBoard() { return hid.Open(&kVendor, &kProduct, &kVersion); }
    // Sends a report of zeros and returns the transport's result code. Tests use it as a probe:
    // the device that receives the report is the one that is open.
    int WriteSomething() {
        OutputReport report{};
        return hid.WriteReport(report.data(), kReportSize);
    }

    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    // Declared after bus, because members are constructed in the order of declaration and hid is
    // built from bus.
    UsbHidDevice hid{bus};
};

TEST_F(UsbHidDeviceTest, AnEmptyBusIsSearchedToTheEndWithoutAMatch) {
    EXPECT_FALSE(OpenBoard());
    EXPECT_FALSE(hid.IsConnected());
}

// Indexes 0..99 are searched, past any number of gaps.
TEST_F(UsbHidDeviceTest, TheSearchCoversExactlyTheFirstHundredIndexes) {
    // Fills indexes 0 to 98 with devices of the right identity that refuse to open, so the search
    // has to pass 99 of them before at99.
    for (int index = 0; index < 99; ++index) Add(kVendor, kProduct, kVersion)->SetOpenable(false);
    auto at99 = Add(kVendor, kProduct, kVersion);
    Add(kVendor, kProduct, kVersion);  // index 100
    ASSERT_TRUE(OpenBoard());
    WriteSomething();
    EXPECT_EQ(at99->writes, 1);

    // Now indexes 0 to 99 all refuse. The openable match at index 100 is still on the bus, so a
    // search that went one index too far would succeed here.
    at99->SetOpenable(false);
    EXPECT_FALSE(OpenBoard());
    EXPECT_FALSE(hid.IsConnected()) << "index 100 is beyond the search";
}

TEST_F(UsbHidDeviceTest, TheBoardIsFoundAfterOtherDevices) {
    auto other = Add(0x046D, 0xC52B, 1);
    auto board = AddBoard();
    EXPECT_TRUE(OpenBoard());
    EXPECT_TRUE(hid.IsConnected());
    EXPECT_EQ(WriteSomething(), ERROR_SUCCESS_CODE);
    EXPECT_EQ(board->WrittenReports().size(), 1u);
    EXPECT_EQ(other->writes, 0);
}

TEST_F(UsbHidDeviceTest, OfTwoBoardsTheLowerIndexIsOpened) {
    auto first = AddBoard();
    auto second = AddBoard();
    ASSERT_TRUE(OpenBoard());
    WriteSomething();
    EXPECT_EQ(first->WrittenReports().size(), 1u);
    EXPECT_TRUE(second->WrittenReports().empty());
}

TEST_F(UsbHidDeviceTest, AnotherVersionIsNotTheBoard) {
    auto version2 = Add(kVendor, kProduct, 2);
    EXPECT_FALSE(OpenBoard());
    EXPECT_FALSE(hid.IsConnected());

    auto version1 = Add(kVendor, kProduct, 1);
    ASSERT_TRUE(OpenBoard());
    WriteSomething();
    EXPECT_EQ(version2->writes, 0);
    EXPECT_EQ(version1->writes, 1);
}

// Every combination of given and absent identity values, on a bus where each combination finds
// a different first match.
TEST_F(UsbHidDeviceTest, EachGivenIdentityValueMustMatchAndAbsentOnesMatchAnything) {
    const int v = kBoardVendorId, p = kBoardProductId, r = kBoardVersion;
    // A braced list is evaluated from left to right, so positions here equal bus indexes. A search
    // stops at its first match: vendor, version or both together stop at 1, product with or
    // without version at 2. Vendor and product pass 1 for its product and 2 for its vendor and
    // stop at 3; adding the version passes 3, whose version is 5, and gives 4.
    std::vector<std::shared_ptr<CountingDevice>> devices = {
        Add(0x1111, 0x2222, 7),  // 0: matches nothing given
        Add(v, 0x2222, r),       // 1
        Add(0x1111, p, r),       // 2
        Add(v, p, 5),            // 3
        Add(v, p, r),            // 4
    };
    struct Case {
        const char* name;
        const int* vendor;
        const int* product;
        const int* version;
        int opened;
    };
    const Case cases[] = {
        {"none given", nullptr, nullptr, nullptr, 0}, {"vendor", &v, nullptr, nullptr, 1},
        {"product", nullptr, &p, nullptr, 2},          {"version", nullptr, nullptr, &r, 1},
        {"vendor and product", &v, &p, nullptr, 3},    {"vendor and version", &v, nullptr, &r, 1},
        {"product and version", nullptr, &p, &r, 2},   {"all three", &v, &p, &r, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the devices, so old counts must go before the next write. No Close is
        // needed in between, since Open closes what the previous case left open.
        for (auto& device : devices) device->writes = 0;
        ASSERT_TRUE(hid.Open(c.vendor, c.product, c.version));
        ASSERT_TRUE(hid.IsConnected());
        WriteSomething();
        for (size_t index = 0; index < devices.size(); ++index)
            EXPECT_EQ(devices[index]->writes, static_cast<int>(index) == c.opened ? 1 : 0) << "index " << index;
    }
}

TEST_F(UsbHidDeviceTest, AttributesCompareAsUnsignedSixteenBitNumbers) {
    Add(0xFFFF, 0x8000, 1);
    // A stored 0xFFFF compares as 65535, so -1 does not match it although the low 16 bits are the
    // same; likewise -0x8000 is -32768 and not the stored 32768.
    const int minusOne = -1, unsignedMax = 0xFFFF, product = 0x8000, signedProduct = -0x8000;
    EXPECT_FALSE(hid.Open(&minusOne, nullptr, nullptr));
    EXPECT_FALSE(hid.Open(nullptr, &signedProduct, nullptr));
    EXPECT_TRUE(hid.Open(&unsignedMax, &product, nullptr));
    EXPECT_TRUE(hid.IsConnected());
}

TEST_F(UsbHidDeviceTest, AnInterfaceThatCannotBeOpenedIsSkipped) {
    auto locked = AddBoard();
    locked->SetOpenable(false);
    auto board = AddBoard();
    ASSERT_TRUE(OpenBoard());
    WriteSomething();
    EXPECT_TRUE(locked->WrittenReports().empty());
    EXPECT_EQ(board->WrittenReports().size(), 1u);
}

TEST_F(UsbHidDeviceTest, TheSystemsListNamesDevicesThatCannotBeOpenedButNotUnpluggedOnes) {
    auto locked = AddBoard();
    locked->SetOpenable(false);
    auto unplugged = AddBoard();
    unplugged->Unplug();
    // Listing does not depend on opening, so the locked board appears. The size is asserted before
    // listed[0] is read, because that access is invalid on an empty list.
    const std::vector<HidAttributes> listed = bus->ListInterfaces();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].productId, kBoardProductId);
    EXPECT_FALSE(OpenBoard());
}

// The search stops at index 0, and the matching board at index 1 is not tried. Open returns true
// here with nothing connected, so a caller has to ask IsConnected as well.
TEST_F(UsbHidDeviceTest, UnreadableAttributesEndTheSearchAsNotFound) {
    Add(0x1111, 0x2222, 1)->SetAttributesReadable(false);
    auto board = AddBoard();
    EXPECT_TRUE(OpenBoard()) << "the search stopped";
    EXPECT_FALSE(hid.IsConnected());
    EXPECT_NE(WriteSomething(), ERROR_SUCCESS_CODE);
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(UsbHidDeviceTest, OpenClosesTheOldDeviceEvenWhenTheNewSearchFindsNothing) {
    auto board = AddBoard();
    ASSERT_TRUE(OpenBoard());
    const int version9 = 9;
    // The board is still plugged in, but version 9 matches nothing. The old device is closed
    // before the search and not restored after it, so the write ends with the invalid-handle code.
    EXPECT_FALSE(hid.Open(&kVendor, &kProduct, &version9));
    EXPECT_FALSE(hid.IsConnected());
    EXPECT_EQ(WriteSomething(), ERROR_INVALID_HANDLE_CODE);
    EXPECT_TRUE(board->WrittenReports().empty());
}

TEST_F(UsbHidDeviceTest, CloseTwiceIsHarmlessAndTheBoardCanBeOpenedAgain) {
    auto board = AddBoard();
    ASSERT_TRUE(OpenBoard());
    hid.Close();
    hid.Close();
    EXPECT_FALSE(hid.IsConnected());
    ASSERT_TRUE(OpenBoard());
    EXPECT_TRUE(hid.IsConnected());
    EXPECT_EQ(WriteSomething(), ERROR_SUCCESS_CODE);
}

TEST_F(UsbHidDeviceTest, ReadAndWriteWhileClosedFailAtOnceAndTouchNothing) {
    auto board = AddBoard();
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        InputReport buffer;
        buffer.fill(0xAB);
        const int readResult = hid.ReadReport(buffer.data(), kReportSize);
        EXPECT_NE(readResult, ERROR_SUCCESS_CODE);
        // Closed and unplugged must stay distinguishable: ERROR_DEVICE_NOT_CONNECTED is the answer
        // of an open device that has gone.
        EXPECT_NE(readResult, ERROR_DEVICE_NOT_CONNECTED);
        InputReport untouched;
        untouched.fill(0xAB);
        EXPECT_EQ(buffer, untouched);
        const int writeResult = WriteSomething();
        EXPECT_NE(writeResult, ERROR_SUCCESS_CODE);
        EXPECT_NE(writeResult, ERROR_DEVICE_NOT_CONNECTED);
        EXPECT_TRUE(board->WrittenReports().empty());
        EXPECT_EQ(board->ReadCount(), 0);
    };
    check("never opened");
    ASSERT_TRUE(OpenBoard());
    hid.Close();
    // The counts on the board are cumulative, so this run also shows that opening and closing
    // neither write nor read a report.
    check("after Close");
}

TEST_F(UsbHidDeviceTest, AnUnpluggedBoardAnswersNotConnectedAndIsNotFoundAgain) {
    auto board = AddBoard();
    ASSERT_TRUE(OpenBoard());
    // Pulling the device does not close the transport. Reads and writes report the loss by their
    // result code, while IsConnected stays true until the transport is closed or opened anew.
    board->Unplug();
    InputReport buffer{};
    EXPECT_EQ(hid.ReadReport(buffer.data(), kReportSize), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(WriteSomething(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_TRUE(hid.IsConnected()) << "the caller closes the transport";

    EXPECT_FALSE(OpenBoard());
    EXPECT_FALSE(hid.IsConnected());
    board->PlugIn();
    EXPECT_TRUE(OpenBoard());
    EXPECT_TRUE(hid.IsConnected());
}

TEST_F(UsbHidDeviceTest, OpeningDrainsOnlyTheOpenedInterface) {
    auto other = Add(0x1111, 0x2222, 1);
    auto board = Add(kVendor, kProduct, kVersion);
    ASSERT_TRUE(OpenBoard());
    EXPECT_EQ(board->discards, 1);
    EXPECT_EQ(other->discards, 0);
}

// The system's back end, whatever HID devices this machine has: no identity that no device has is
// found, and indexes outside the list give no interface.
TEST(HidapiBackendTest, FindsNoDeviceOfAnUnknownIdentity) {
    std::shared_ptr<HidBackend> backend = CreateHidapiBackend();
    EXPECT_EQ(backend->OpenInterface(-1), nullptr);
    EXPECT_EQ(backend->OpenInterface(1 << 20), nullptr);
    UsbHidDevice hid(backend);
    const int vendor = 0xFFFF, product = 0xFFFF, version = 0xFFFF;
    // The result is not checked, because Open can return true without a connection when attributes
    // cannot be read. IsConnected decides.
    hid.Open(&vendor, &product, &version);
    EXPECT_FALSE(hid.IsConnected());
}

}  // namespace
