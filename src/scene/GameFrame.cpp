#include "scene/GameFrame.h"

#include "plexa/Pattern.h"

bool RegisterPatternArchive(const std::string& path) {
    // One more asked for than the archive must hold: an archive with too many patterns shows.
    return PatEntryDARFile(0, kArchivePatternCount + 1, path) == kArchivePatternCount;
}
