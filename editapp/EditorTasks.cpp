/*
 * Turns an open document into something the headless simulator can run, searches its stages for a
 * winning replay, and reads back what happened in a recorded try. A proof target is worked out
 * first, naming the stage file to run and where replays belong; text sources are first built into
 * the temp folder. A proof job then searches on its own thread, sharing progress under a mutex,
 * and its finishing step joins that thread, replays the solution as a check and only then writes
 * it. Reviewing a try runs the same simulation over a recorded file and sums up the attempts.
 */
#include "EditorTasks.h"

#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "base/FileReplace.h"
#include "base/Format.h"
#include "base/Host.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "input/ReplayFile.h"
#include "plexa/Pattern.h"
#include "scene/GameFrame.h"

namespace {

// Cuts only the last extension, so "a.b.qmp" gives "a.b". A name whose only dot comes first, such
// as ".qmp", is kept whole rather than becoming empty.
std::string StemOf(const std::string& path) {
    std::string name = GetFileNamePart(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    return ReplaceFileAtomically(path, bytes.data(), bytes.size(), error);
}

// The headless runs install a host of their own and leave the default one behind: the
// program's host is put back afterwards. They also leave the stage's caption behind as a text
// pattern, which goes too: a later search on another thread would free it itself.
class CKeepHost {
public:
    // The pointer is borrowed, so the host must outlive this object. Construct it before the run
    // starts, or it would remember the run's host instead of the program's.
    CKeepHost() : m_host(&Host()) {}
    ~CKeepHost() {
        SetHost(m_host);
        PatFreeAll(kFirstTextPattern);
    }

private:
    IHost* m_host;
};

}  // namespace

std::vector<uint8_t> TryStageBytes(const CQuilEditDoc& map) {
    return StoreMapDocument(map);
}

// Stage indexes count from zero but file names from one: index 0 of a set with base name "caves"
// gives "caves-01.qvr". For a single stage the index is ignored.
std::string ProofTarget::ReplayPath(int stageIndex) const {
    const std::string name =
        isSet ? FormatString("%s-%02d.qvr", baseName.c_str(), stageIndex + 1) : baseName + ".qvr";
    return AddTrailingBackslash(replayFolder) + name;
}

std::optional<ProofTarget> ProofTargetFor(CEditDocument& document, const std::string& tempFolder,
                                          std::string* error) {
    ProofTarget target;
    const std::string path = WithoutTrailingSlash(document.Path());
    if (path.empty()) {
        *error = Tr("The document has no file yet: save it first.");
        return std::nullopt;
    }
    switch (document.Kind()) {
        case DocumentKind::Stage:
        case DocumentKind::StageSet:
            target.stageFile = path;
            target.isSet = document.Kind() == DocumentKind::StageSet;
            target.baseName = StemOf(path);
            target.replayFolder = AddTrailingBackslash(GetDirectoryPart(path)) + "replays";
            return target;
        case DocumentKind::StageText: {
            // The simulator gets a built copy in the temp folder, while replays still go beside
            // the source text. The cast relies on the kind matching the document's class.
            auto& stage = static_cast<CStageDocument&>(document);
            target.baseName = StemOf(path);
            target.stageFile = AddTrailingBackslash(tempFolder) + target.baseName + ".qmp";
            target.built = true;
            target.replayFolder = AddTrailingBackslash(GetDirectoryPart(path)) + "replays";
            if (!WriteFile(target.stageFile, stage.Bytes(DocumentKind::Stage), error))
                return std::nullopt;
            return target;
        }
        case DocumentKind::SetSource: {
            auto& set = static_cast<CStageSetDocument&>(document);
            // Opened from its folder or from the folder's project.txt.
            const std::string folder =
                GetFileNamePart(path) == "project.txt" ? GetDirectoryPart(path) : path;
            target.isSet = true;
            target.baseName = GetFileNamePart(folder);
            target.stageFile = AddTrailingBackslash(tempFolder) + target.baseName + ".qvl";
            target.built = true;
            target.replayFolder = AddTrailingBackslash(folder) + "replays";
            // Text problems are caught before packaging, so a faulty set leaves no new package in
            // the temp folder.
            const std::string why = set.TextProblem();
            if (!why.empty()) {
                *error = why;
                return std::nullopt;
            }
            if (!WriteFile(target.stageFile, set.PackageBytes(), error)) return std::nullopt;
            return target;
        }
        case DocumentKind::Project:
            break;
    }
    *error = Tr("A project file holds no stages to prove: open its stage set.");
    return std::nullopt;
}

// ---- The search on its own thread ----

CProofJob::CProofJob(std::string stageFile, int stageIndex, int effort) {
    m_options.stageFile = std::move(stageFile);
    m_options.stageIndex = stageIndex;
    m_options.effort = effort;
    m_options.sharedProcess = true;
    // Both callbacks capture this object, so it has to stay at the same address until the search
    // ends.
    m_options.cancelled = [this] { return m_bCancel.load(); };
    m_options.onStep = [this](const SolveProgress& p) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progress = p;
    };
}

CProofJob::~CProofJob() {
    // The flag must be raised before the join, otherwise closing would wait for the whole search
    // to run out.
    m_bCancel = true;
    if (m_thread.joinable()) m_thread.join();
}

void CProofJob::Start() {
    m_thread = std::thread([this] {
        // An exception leaving a thread's function would end the program, so its text is kept for
        // Finish to report.
        try {
            m_result = SolveStage(m_options);
        } catch (const std::exception& e) {
            m_error = e.what();
        }
        // Set last, on success and on a caught error alike, once the result or message is in
        // place.
        m_bDone = true;
    });
}

SolveProgress CProofJob::Progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

// Each gold is an equal share, and the ticks spent on the next one fill part of its share. With 2
// of 4 golds and 500 of 1000 ticks, this gives (2 + 0.5) / 4 = 0.625. The 0.99 cap keeps a long
// search from counting as a gold taken.
double CProofJob::Fraction() const {
    const SolveProgress p = Progress();
    if (p.goldsTotal <= 0) return 0;
    const double within = p.maxTicks > 0 ? static_cast<double>(p.ticks) / p.maxTicks : 0;
    return std::fmin(1.0, (p.golds + std::fmin(within, 0.99)) / p.goldsTotal);
}

// Blocks until the search ends; the join also makes its result and error readable here without the
// lock. The detail text is filled in only for Failed.
CProofJob::Outcome CProofJob::Finish(const std::string& replayPath, std::string* detail) {
    if (m_thread.joinable()) m_thread.join();
    if (!m_error.empty()) {
        *detail = m_error;
        return Outcome::Failed;
    }
    if (m_result.cancelled) return Outcome::Cancelled;
    if (!m_result.cleared) return Outcome::NotFound;
    SimOptions check;
    check.stageFile = m_options.stageFile;
    check.replay = m_result.replay;
    check.digestEvery = 0;
    check.echoMessages = false;
    try {
        // Scoped to the try block, so the program's host is back before anything is reported or
        // written, even if the run throws.
        CKeepHost keep;
        m_result.checked = RunSimulation(check).AllCleared();
    } catch (const std::exception& e) {
        *detail = e.what();
        return Outcome::Failed;
    }
    if (!m_result.checked) return Outcome::CheckFailed;
    EnsureDirectory(AddTrailingBackslash(GetDirectoryPart(replayPath)));
    try {
        WriteReplayFile(replayPath, m_result.replay);
    } catch (const CException& e) {
        *detail = replayPath + ": " + e.GetErrorMessage();
        return Outcome::Failed;
    }
    return Outcome::Written;
}

// ---- A try, looked at afterwards ----

TryOutcome ReviewTry(const std::string& stageFile, const std::string& recordFile) {
    // If reading or running fails, only the error is filled in and the counts keep their initial
    // values.
    TryOutcome out;
    SimOptions o;
    o.stageFile = stageFile;
    o.digestEvery = 0;
    o.echoMessages = false;
    SimResult r;
    try {
        o.replay = ReadReplayFile(recordFile);
        CKeepHost keep;
        r = RunSimulation(o);
    } catch (const CException& e) {
        out.error = e.GetErrorMessage();
        return out;
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    for (const AttemptResult& a : r.attempts) {
        out.goldsTotal = a.goldsTotal;
        // The best attempt counts, not the last: with 10 golds, attempts leaving 6, 3 and 8 give
        // 7.
        out.bestTaken = std::max(out.bestTaken, a.goldsTotal - a.goldsLeft);
        if (a.outcome == "cleared") {
            // The count is tested before it goes up, so only the first clear records its tick.
            // Outcomes not named here add to neither count.
            if (out.clears++ == 0) out.firstClearTick = a.endTick;
        } else if (a.outcome == "missed" || a.outcome == "time up" || a.outcome == "gave up") {
            ++out.misses;
        }
    }
    return out;
}
