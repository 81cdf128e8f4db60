/*
 * Turns the bytes of a stage file into a single line of JSON. DumpStageFile picks a builder by the
 * leading magic, and each builder loads the bytes through the document classes and appends fields
 * by hand to a local string. The stage set builder unpacks its entries and passes them to the
 * project and map builders, so nested documents have the same shape as standalone ones. No state
 * is shared, and an exception from a loader leaves the caller with no partial text.
 */
#include "Dump.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "base/Crc32.h"
#include "stage/MapDoc.h"
#include "stage/Package.h"
#include "stage/ProjectDoc.h"
#include "stage/StageSet.h"

namespace {

// The size test comes first, so memcmp never reads past the end of a short or empty file.
bool StartsWith(const std::vector<uint8_t>& bytes, const char* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

// The version field that follows a document's 7-byte magic.
unsigned VersionOf(const std::vector<uint8_t>& bytes) {
    // Low byte first: bytes 01 02 give 1 | 512 = 513. Input too short to hold the field gives 0.
    return bytes.size() >= 9 ? bytes[7] | (bytes[8] << 8) : 0;
}

std::string MapJson(const std::vector<uint8_t>& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    CRefPtr<CQuilEditDoc> doc;
    LoadMapDocument(file, doc);
    const CTileMap& map = doc->m_tileMap;
    std::string out = "{\"kind\":\"map\",\"version\":" + std::to_string(VersionOf(bytes));
    out += ",\"width\":" + std::to_string(map.GetWidth());
    out += ",\"height\":" + std::to_string(map.GetHeight());
    out += ",\"caption\":" + JsonString(doc->m_strCaption);
    out += ",\"timeLimit\":" + std::to_string(doc->m_nTimeLimit);
    // The std::string wrapper is needed because two plain C strings cannot be joined with +.
    out += std::string(",\"spareFlag\":") + (doc->m_bSpareFlag ? "true" : "false");
    out += std::string(",\"resetTargets\":") + (doc->m_bResetTargets ? "true" : "false");
    out += ",\"stageNumber\":" + std::to_string(doc->m_nStageNumber);
    out += ",\"cells\":[";
    // One inner array per row, top index first; GetCell takes the column before the row. A 2 × 2
    // map gives [[a,b],[c,d]].
    for (int r = 0; r < map.GetHeight(); ++r) {
        out += r ? ",[" : "[";
        for (int c = 0; c < map.GetWidth(); ++c) {
            if (c) out += ',';
            out += std::to_string(map.GetCell(c, r));
        }
        out += ']';
    }
    return out + "]}";
}

std::string ProjectJson(const std::vector<uint8_t>& bytes) {
    CQuilPrjDoc doc;
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(file, CArchive::load);
    doc.Serialize(ar);
    std::string out = "{\"kind\":\"project\",\"version\":" + std::to_string(VersionOf(bytes));
    out += ",\"lives\":" + std::to_string(doc.m_nLives);
    out += ",\"endingText\":" + JsonString(doc.m_strEndingText);
    out += ",\"spareText\":" + JsonString(doc.m_strSpareText);
    out += ",\"entries\":[";
    for (size_t i = 0; i < doc.m_entries.size(); ++i) {
        if (i) out += ',';
        out += "{\"name\":" + JsonString(doc.m_entries[i].name) +
               ",\"flag\":" + std::to_string(doc.m_entries[i].flag) + "}";
    }
    return out + "]}";
}

std::string StageSetJson(const std::vector<uint8_t>& bytes) {
    CMemFile image(bytes.data(), bytes.size());
    CPackageReader package;
    package.Open(&image);
    char crc[16];
    // Taken over the whole package as stored, not the unpacked entries, and zero-padded to eight
    // digits: 0x1A2B prints as 00001A2B.
    std::snprintf(crc, sizeof crc, "%08X", Crc32(bytes.data(), bytes.size()));
    std::string out = std::string("{\"kind\":\"stageset\",\"crc32\":\"") + crc + "\",\"entries\":[";
    bool first = true;
    for (const PackageEntry& e : package.GetEntries()) {
        if (!first) out += ',';
        first = false;
        out += "{\"id\":" + std::to_string(e.id) + ",\"size\":" + std::to_string(e.size) +
               ",\"offset\":" + std::to_string(e.offset) + "}";
    }
    std::vector<uint8_t> project = ReadUnpackedEntry(package, kProjectEntryId);
    out += "],\"project\":" + ProjectJson(project);
    // ProjectJson returns only text, so the project is loaded a second time here to learn the
    // stage count.
    CQuilPrjDoc doc;
    {
        CMemFile file(project.data(), project.size());
        CArchive ar(file, CArchive::load);
        doc.Serialize(ar);
    }
    // A set the game would refuse at open is damaged here too, for the same reasons.
    CheckStages(package, doc.GetStageCount());
    out += ",\"stages\":[";
    for (int i = 0; i < doc.GetStageCount(); ++i) {
        if (i) out += ',';
        // Stage i is looked up by id, base + i, so the output follows stage order whatever the
        // order of the package's entries.
        out += MapJson(ReadUnpackedEntry(package, kStageEntryBase + static_cast<uint32_t>(i)));
    }
    return out + "]}";
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned matters: as negative signed chars, UTF-8 bytes from 0x80 up would pass the < 0x20
    // test and be escaped.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string DumpStageFile(const std::vector<uint8_t>& bytes) {
    if (StartsWith(bytes, "QUILMAP", 7)) return MapJson(bytes);
    if (StartsWith(bytes, "QUILPRJ", 7)) return ProjectJson(bytes);
    if (StartsWith(bytes, "VDPACKAGE", 9)) return StageSetJson(bytes);
    throw std::runtime_error("not a stage file (expected a map, a project or a stage set)");
}
