#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A stand-in for the hidapi library, built only for tests: it defines the functions of hidapi.h
// that the hidapi back end calls (hid_init, hid_enumerate, hid_free_enumeration, hid_open_path,
// hid_close, hid_read_timeout, hid_write), with hidapi's contract on Linux (hidraw), over devices
// that a test plugs in, feeds and unplugs through the functions below.
//
// The contract it keeps: enumeration lists the plugged devices in the order they were plugged in,
// filtered by vendor and product (0 matches any); hid_open_path fails with EACCES for a device
// without permission; reads deliver a report's data without a report-id byte (the board's reports
// are unnumbered), at most the length asked for, and return 0 when no report comes within the
// time limit; writes take the report id in byte 0 and return the number of bytes written; once a
// device is unplugged its node disappears, reads fail with -1 (errno as given to Unplug: EIO from
// hidraw's read, 0 after a hang-up seen by poll) and writes fail with -1 and ENODEV.
namespace hidapi_standin {

using Bytes = std::vector<unsigned char>;

// Forgets every device and count.
void Reset();

// Plugs in a device and returns its number. Its node is created in a scratch directory.
int PlugIn(unsigned short vendorId, unsigned short productId, unsigned short release);
// Removes the device's node; open handles stay, and their reads fail with readErrno.
void Unplug(int device, int readErrno);
// hid_open_path fails for this device as without permission.
void DenyAccess(int device);

// An input report as the device sends it: the data bytes, no report id.
void QueueReport(int device, Bytes data);
// The device has a report ready at every read, as a board that never stops sending.
void SendWithoutEnd(int device);
// The next read or write of the plugged-in device fails with -1 and this errno.
void FailNextTransfer(int device, int error);
// The next read waits this long (really) and then fails with -1 and EINTR, as a wait a signal
// interrupted.
void InterruptNextReadAfter(int device, int milliseconds);

std::string NodePath(int device);
std::size_t QueuedReports(int device);
// Every write that reached the device, as given to hid_write (byte 0 the report id).
std::vector<Bytes> Written(int device);
int OpenHandles(int device);
int Reads(int device);
// The time limit and the length of the last hid_read_timeout on the device.
int LastReadTimeoutMs(int device);
std::size_t LastReadLength(int device);
int Enumerations();

}  // namespace hidapi_standin
