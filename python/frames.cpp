/*
 * Turns a block of frames into the text of a capture file, and a capture read back into a block,
 * so that measured and recorded frames share one type.
 */
#include "python/frames.h"

#include <sstream>

std::string CaptureText(const FrameBlock& block, CaptureFormat format) {
    std::ostringstream text;
    const auto writer = MakeCaptureWriter(format, text);
    writer->WriteHeader(block.header);
    for (const MeasuredFrameRecord& frame : block.frames) writer->WriteFrame(frame.record);
    CaptureEnd end;
    if (block.end) {
        end = *block.end;
    } else {
        end.frames = block.frames.size();
        end.ended = "complete";
    }
    writer->WriteEnd(end);
    return text.str();
}

FrameBlock BlockOf(const Recording& recording) {
    FrameBlock block;
    block.header = recording.header;
    block.end = recording.end;
    block.frames.reserve(recording.frames.size());
    for (const CaptureFrame& frame : recording.frames) {
        MeasuredFrameRecord measured;
        measured.record = frame;
        // A capture states its settings once, in its header, so every frame gets a copy of them;
        // generation keeps its 0.
        measured.registers = recording.header.registers;
        measured.baseline = recording.header.baseline;
        measured.calibrated = recording.header.calibrated;
        block.frames.push_back(std::move(measured));
    }
    return block;
}
