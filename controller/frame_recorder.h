#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/frame_history.h"
#include "recording/capture_file.h"

// Records every frame the engine measures into a capture file, in the format tq3620-capture
// writes. It reads the engine's frame history from the last frame it wrote, so a frame the
// display skipped is recorded all the same; frames the history no longer held when it looked are
// counted as lost. Whatever it writes goes to the file at once: a crash loses only the frames not
// yet looked at. A failed write stops the recording and cuts the file back to its last whole line.
class FrameRecorder {
public:
    // What the header says when no frame comes to say it: the frames bring their own settings.
    struct Start {
        std::string path;
        CaptureFormat format = CaptureFormat::Csv;
        CaptureHeader header;
        std::uint64_t afterSequence = 0;  // the newest frame of the history now: not recorded
        // Frames of older settings, still on their way when the recording began, are left out.
        std::uint64_t firstGeneration = 0;
        FrameLosses lossesSoFar;          // the engine's count now: not this recording's
    };

    // How a look at the history ended.
    enum class Outcome {
        Recording,
        WriteFailed,       // the recording has stopped (FailureText)
        SettingsChanged,   // a frame of other settings came: the recording ended before it
    };

    FrameRecorder() = default;
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Creates the file; false with the reason when it cannot be written.
    bool Begin(const Start& start, std::string& reason);
    // Writes the frames the history holds after the last one written.
    Outcome Take(const FrameHistory& history);
    // Writes the end line and closes the file; ended is one word ("complete").
    void End(const std::string& ended);

    bool Active() const { return m_fd >= 0; }
    // Frames in the file, whole.
    std::uint64_t Frames() const { return m_framesInFile; }
    std::uint64_t Bytes() const { return m_bytes; }
    const std::string& Path() const { return m_path; }
    const std::string& FailureText() const { return m_failure; }

private:
    // Writes what the writer put into m_text; on a failure cuts the file back to what it held.
    bool Flush();
    // Ends the file after a failed write with an end line, if one still fits.
    void EndAfterFailure();
    void WriteHeaderOnce();
    void Close();

    int m_fd = -1;
    std::string m_path;
    std::ostringstream m_text;
    std::unique_ptr<CaptureWriter> m_writer;
    CaptureHeader m_header;
    bool m_headerWritten = false;
    std::uint64_t m_lastSequence = 0;
    std::uint64_t m_firstGeneration = 0;
    std::uint64_t m_frames = 0;
    std::uint64_t m_bytes = 0;  // in the file, whole lines only
    std::uint64_t m_framesInFile = 0;
    FrameLosses m_lossesInFile;
    FrameLosses m_lossesAtStart;
    FrameLosses m_losses;  // this recording's, the frames the history overran among the untaken
    std::uint64_t m_historyOverrun = 0;
    std::uint64_t m_lostAtLastFrame = 0;
    std::int64_t m_firstMicros = 0;
    std::string m_failure;
    MeasuredFrame m_taken;  // the frame being written, kept for its storage
};
