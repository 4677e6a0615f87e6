/*
 * Copies measured frames from a history into a capture file. The writer puts its lines into
 * m_text, and Flush moves that text to the descriptor in one batch at the end of Take or End.
 * While a batch is built, m_frames and m_losses run ahead; m_framesInFile, m_lossesInFile and
 * m_bytes catch up once the whole batch is written, so a failed batch can be cut off and the end
 * line still state what the file holds. Take and End do nothing until Begin has succeeded.
 */
#include "controller/frame_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/touch.h"

namespace {

// The engine counts losses from its start; a recording counts those since it began.
std::uint64_t Since(std::uint64_t now, std::uint64_t then) { return now - std::min(now, then); }

FrameLosses LossesSince(const FrameLosses& now, const FrameLosses& then) {
    FrameLosses losses;
    // A count below its starting value gives 0 instead of wrapping: 12 after 9 gives 3, 2 after 9
    // gives 0.
    losses.staleReports = Since(now.staleReports, then.staleReports);
    losses.partialFrames = Since(now.partialFrames, then.partialFrames);
    losses.queueOverflows = Since(now.queueOverflows, then.queueOverflows);
    losses.supersededFrames = Since(now.supersededFrames, then.supersededFrames);
    losses.untakenFrames = Since(now.untakenFrames, then.untakenFrames);
    losses.cyclesWithoutFrame = Since(now.cyclesWithoutFrame, then.cyclesWithoutFrame);
    return losses;
}

std::int64_t Micros(EngineClock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

}  // namespace

FrameRecorder::~FrameRecorder() { Close(); }

bool FrameRecorder::Begin(const Start& start, std::string& reason) {
    Close();
    m_fd = ::open(start.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    m_path = start.path;
    m_text.str(std::string());
    m_writer = MakeCaptureWriter(start.format, m_text);
    m_header = start.header;
    m_headerWritten = false;
    m_lastSequence = start.afterSequence;
    m_firstGeneration = start.firstGeneration;
    m_frames = 0;
    m_bytes = 0;
    m_framesInFile = 0;
    m_lossesInFile = FrameLosses{};
    m_lossesAtStart = start.lossesSoFar;
    m_losses = FrameLosses{};
    m_historyOverrun = 0;
    m_lostAtLastFrame = 0;
    m_failure.clear();
    return true;
}

// Delayed until the first frame has put its settings into m_header; a recording ended without
// frames gets the header passed to Begin.
void FrameRecorder::WriteHeaderOnce() {
    if (m_headerWritten) return;
    m_writer->WriteHeader(m_header);
    m_headerWritten = true;
}

FrameRecorder::Outcome FrameRecorder::Take(const FrameHistory& history) {
    if (!Active()) return Outcome::Recording;
    const std::uint64_t newest = history.NewestSequence();
    Outcome outcome = Outcome::Recording;
    MeasuredFrame& frame = m_taken;
    // The bound newest is read once, so the loop ends even if frames keep arriving. A frame beyond
    // it leaves m_lastSequence alone and is copied again by the next Take.
    while (m_lastSequence < newest && history.CopyNext(m_lastSequence, frame) && frame.sequence <= newest) {
        // The history gave way to newer frames before these were looked at.
        m_historyOverrun += frame.sequence - m_lastSequence - 1;
        m_lastSequence = frame.sequence;
        // m_lastSequence has already moved on, so a skipped frame is not looked at twice.
        if (m_frames == 0 && frame.generation < m_firstGeneration) continue;
        if (m_frames == 0) {
            // The header holds the settings the frames were measured with.
            m_header.registers = frame.registers;
            m_header.calibrated = frame.calibrated;
            m_header.baseline = frame.baseline;
            m_firstMicros = Micros(frame.readAt);
        } else if (frame.registers != m_header.registers || frame.calibrated != m_header.calibrated ||
                   frame.baseline != m_header.baseline) {
            // One file holds one set of settings; the frames after the change belong to another.
            outcome = Outcome::SettingsChanged;
            break;
        }
        WriteHeaderOnce();
        // Rebuilt from the totals for each frame, so adding the whole overrun does not count it
        // twice.
        m_losses = LossesSince(frame.losses, m_lossesAtStart);
        m_losses.untakenFrames += m_historyOverrun;
        const std::uint64_t lost = m_losses.FramesLost();
        CaptureFrame record;
        record.frame = m_frames;
        record.timeMicros = Micros(frame.readAt) - m_firstMicros;
        // The losses since the previous recorded frame: with 4 lost by then and 7 now, this is 3.
        // A total that went down gives 0.
        record.missedBefore = lost - std::min(lost, m_lostAtLastFrame);
        m_lostAtLastFrame = lost;
        record.raw = frame.raw;
        record.display = frame.display;
        const RegisterSet& r = frame.registers;
        record.touches = LocateTouches(r.COLEND, r.ROWEND, r.COLSTART, r.ROWSTART, frame.display);
        m_writer->WriteFrame(record);
        ++m_frames;
    }
    // Also reached when the settings changed, so the frames before the change get into the file; a
    // failed write takes precedence over that outcome.
    if (!Flush()) return Outcome::WriteFailed;
    return outcome;
}

void FrameRecorder::End(const std::string& ended) {
    if (!Active()) return;
    WriteHeaderOnce();
    CaptureEnd end;
    end.frames = m_frames;
    end.losses = m_losses;
    end.ended = ended;
    m_writer->WriteEnd(end);
    Flush();
    Close();
}

bool FrameRecorder::Flush() {
    const std::string text = m_text.str();
    // Emptied before writing, so that after a failure EndAfterFailure finds nothing but its own
    // end line in the stream.
    m_text.str(std::string());
    size_t done = 0;
    while (done < text.size()) {
        // A write may take part of the text: if 600 of 1000 bytes go in, the next round sends the
        // remaining 400.
        const ssize_t written = ::write(m_fd, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        m_failure = written < 0 ? std::strerror(errno) : "nothing could be written";
        // The lines written before stay whole: the part of this batch that got in goes again.
        if (::ftruncate(m_fd, static_cast<off_t>(m_bytes)) != 0 && done > 0) {
            m_failure += "; the last line may be cut short";
        }
        // Must come before Close, which gives up the descriptor and the writer it needs.
        EndAfterFailure();
        Close();
        return false;
    }
    m_bytes += text.size();
    m_framesInFile = m_frames;
    m_lossesInFile = m_losses;
    return true;
}

void FrameRecorder::EndAfterFailure() {
    // Without its header the file holds nothing to end.
    if (m_bytes == 0) return;
    CaptureEnd end;
    end.frames = m_framesInFile;
    end.losses = m_lossesInFile;
    end.ended = "write-failed";
    m_writer->WriteEnd(end);
    // Written at m_bytes explicitly, because ftruncate does not move the descriptor's own
    // position. With 5000 good bytes and 300 of a failed batch, that position is 5300, and a plain
    // write would leave a gap of 300 zero bytes.
    const std::string line = m_text.str();
    m_text.str(std::string());
    // Mostly the disk is full and this fails too: the file then ends after its last whole frame.
    if (::pwrite(m_fd, line.data(), line.size(), static_cast<off_t>(m_bytes)) == static_cast<ssize_t>(line.size())) {
        m_bytes += line.size();
    } else if (::ftruncate(m_fd, static_cast<off_t>(m_bytes)) != 0) {
        m_failure += "; the last line may be cut short";
    }
}

void FrameRecorder::Close() {
    if (m_fd < 0) return;
    ::close(m_fd);
    // Makes Active false and a second Close harmless, as when End calls it after a failed Flush.
    // The path, counts and failure text stay readable until the next Begin.
    m_fd = -1;
    m_writer.reset();
}
