#pragma once

#include <cstring>
#include <mutex>
#include <vector>

#include "core/report.h"
#include "sim/interface_board.h"

// The simulated Interface Board with a record of what reached it, for tests: the reports written
// to it and the number of reads. The board itself keeps no record (the demo runs it for hours).
class RecordingBoard : public SimInterfaceBoard {
public:
    using SimInterfaceBoard::SimInterfaceBoard;

    // Every report the board accepted, in order.
    std::vector<OutputReport> WrittenReports() const {
        std::lock_guard lock(m_recordMutex);
        return m_written;
    }
    void ClearWrittenReports() {
        std::lock_guard lock(m_recordMutex);
        m_written.clear();
    }
    // Reads since creation, whatever their result.
    int ReadCount() const {
        std::lock_guard lock(m_recordMutex);
        return m_reads;
    }

    int HandleRead(unsigned char* buffer, int length, int timeoutMs) override {
        {
            std::lock_guard lock(m_recordMutex);
            ++m_reads;
        }
        return SimInterfaceBoard::HandleRead(buffer, length, timeoutMs);
    }

    int HandleWrite(const unsigned char* buffer, int length) override {
        const int result = SimInterfaceBoard::HandleWrite(buffer, length);
        if (result == ERROR_SUCCESS_CODE) {
            OutputReport report;
            std::memcpy(report.data(), buffer, report.size());
            std::lock_guard lock(m_recordMutex);
            m_written.push_back(report);
        }
        return result;
    }

private:
    mutable std::mutex m_recordMutex;
    std::vector<OutputReport> m_written;
    int m_reads = 0;
};
