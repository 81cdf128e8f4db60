/*
 * Ties replays to a stage file by CRC-32, feeds them to the input poll by poll, and records new
 * ones. Polls are stored as runs, a button state with a count, which CReplayPlayer unrolls and
 * CReplayRecorder builds up. The recorder's open file marks its state: once m_pFile is null, polls
 * are ignored and nothing more is written. Failures inside a tick are held back until Close, which
 * Finish calls so that the caller hears of them.
 */
#include "input/ReplayFile.h"

#include <cstdio>
#include <utility>

#include "base/Crc32.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Stream.h"

namespace {

// Only a is lowered, so b must be given in lower case.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    // Both must end together, or a mere prefix would match.
    return i == a.size() && !b[i];
}

}  // namespace

// ---- The stage file ----

ReplayStart DefaultReplayStart(const std::string& stageFile) {
    ReplayStart start;
    start.title = !EqualsIgnoringCase(GetExtension(stageFile), ".qmp");
    return start;
}

uint32_t StageFileCrc(const std::string& path) {
    // The CRC-32 that keys a stage set's saved progress, so both name a stage file by the same
    // number.
    const std::vector<uint8_t> bytes = CFile::ReadAll(path);
    return Crc32(bytes.data(), bytes.size());
}

// Only the contents decide: a renamed copy of the stage passes, and the recorded file name serves
// just for the message.
void CheckReplayFitsStage(const CReplay& replay, const std::string& replayPath,
                          const std::string& stageFile) {
    uint32_t crc = 0;
    try {
        crc = StageFileCrc(stageFile);
    } catch (const CException& e) {
        throw CReplayError(replayPath, 0, "the stage file cannot be read: " + e.GetErrorMessage());
    }
    if (crc == replay.stageCrc) return;
    throw CReplayError(
        replayPath, 0,
        FormatString("recorded on \"%s\" with CRC-32 %08X, but %s has CRC-32 %08X: the stage "
                     "file has changed since, or it is another file",
                     replay.stageFileName.c_str(), replay.stageCrc, stageFile.c_str(), crc));
}

// ---- Playback ----

ButtonState CReplayPlayer::NextPoll() {
    const auto& runs = m_replay.GetRuns();
    // A loop rather than a single step, so that runs with a count of 0 are passed over. With
    // counts 3 and 2, the fourth poll moves on to the second run.
    while (m_nRun < runs.size() && m_nInRun >= runs[m_nRun].count) {
        ++m_nRun;
        m_nInRun = 0;
    }
    // Returns before m_nPlayed grows, so polls after the end do not count as played.
    if (m_nRun >= runs.size()) return {};
    ++m_nInRun;
    ++m_nPlayed;
    return runs[m_nRun].poll;
}

ReplayStart LoadReplayInto(CGameInput& input, const std::string& path,
                           const std::string& stageFile) {
    // Reading and checking can both throw, so they come before input is touched.
    CReplay replay = ReadReplayFile(path);
    CheckReplayFitsStage(replay, path, stageFile);
    // Copied out first, because the replay is moved away on the next line.
    const ReplayStart start = replay.start;
    input.SetReplay(std::make_unique<CReplayPlayer>(std::move(replay)));
    return start;
}

// ---- Recording ----

struct CReplayRecorder::File {
    // Kept behind a pointer to a type defined here, so the header need not know CFile.
    CFile file;
};

CReplayRecorder& CReplayRecorder::Attach(CGameInput& input, const std::string& path,
                                         const std::string& stageFile,
                                         std::optional<ReplayStart> start, int speed) {
    CReplay header;
    header.stageFileName = GetFileNamePart(stageFile);
    header.stageCrc = StageFileCrc(stageFile);
    header.start = start ? *start : DefaultReplayStart(stageFile);
    header.speed = speed;
    auto recorder = std::make_unique<CReplayRecorder>(path, header);
    // Taken before the move empties the pointer. The recorder now belongs to input, so the
    // reference is good only while it stays attached.
    CReplayRecorder& r = *recorder;
    input.SetPollObserver(std::move(recorder));
    return r;
}

// An observer of another type is left attached. Close is called here because the destructor would
// only print a failure; the recorder is detached in either case.
void CReplayRecorder::Finish(CGameInput& input) {
    auto* recorder = dynamic_cast<CReplayRecorder*>(input.GetPollObserver());
    if (!recorder) return;
    try {
        recorder->Close();
    } catch (...) {
        input.SetPollObserver(nullptr);
        throw;
    }
    input.SetPollObserver(nullptr);
}

// If this throws, the destructor does not run, so no end line is attempted.
CReplayRecorder::CReplayRecorder(const std::string& path, const CReplay& header)
    : m_strPath(path), m_pFile(std::make_unique<File>()) {
    m_pFile->file.Open(path, CFile::modeWrite | CFile::modeCreate);
    const std::string text = FormatReplayHeader(header);
    m_pFile->file.Write(text.data(), text.size());
    m_pFile->file.Flush();
}

CReplayRecorder::~CReplayRecorder() {
    // Without a file, the recorder was closed or has already reported why it stopped.
    if (!m_pFile) return;
    try {
        Close();
    } catch (const CException& e) {
        std::fprintf(stderr, "replay %s: %s\n", m_strPath.c_str(), e.GetErrorMessage().c_str());
    }
}

// For polls A, A, B the first two grow one run; B writes it with count 2 and starts a new run at
// 1. The very first poll finds count 0 and writes nothing.
void CReplayRecorder::OnPoll(const ButtonState& poll) {
    if (!m_pFile) return;
    if (m_run.count > 0 && !(m_run.poll == poll)) {
        // The poll comes from inside a game tick, which must not be cut short by a full disk:
        // the failure is kept for Close, and recording stops here.
        try {
            WriteRun();
        } catch (const CException& e) {
            m_strError = e.GetErrorMessage();
            m_pFile.reset();
            std::fprintf(stderr, "replay %s: recording stopped: %s\n", m_strPath.c_str(),
                         m_strError.c_str());
            return;
        }
    }
    m_run.poll = poll;
    ++m_run.count;
    ++m_nPolls;
}

// Needs an open file, which both callers check.
void CReplayRecorder::WriteRun() {
    if (m_run.count <= 0) return;
    const std::string line = FormatReplayRun(m_run);
    // Cleared before the write, so a failed run is not written again and OnPoll starts counting
    // from 0.
    m_run = {};
    m_pFile->file.Write(line.data(), line.size());
    // Each run reaches the file as it ends, so a program that stops unexpectedly still leaves
    // everything up to the last change of buttons.
    m_pFile->file.Flush();
}

// Can be called again: after a completed file it does nothing, and a stored error is thrown once,
// since the exchange empties it.
void CReplayRecorder::Close() {
    if (!m_pFile) {
        if (m_strError.empty()) return;
        const std::string error = std::exchange(m_strError, {});
        throw CReplayError(m_strPath, 0, "recording stopped: " + error);
    }
    try {
        WriteRun();
        m_pFile->file.Write(kReplayEndLine.data(), kReplayEndLine.size());
        m_pFile->file.Flush();
    } catch (...) {
        // Dropped before rethrowing, so the destructor does not try to finish the file a second
        // time.
        m_pFile.reset();
        throw;
    }
    m_pFile.reset();
}
