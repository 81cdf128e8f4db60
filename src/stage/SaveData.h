#pragma once
// The progress record of a stage set: how far the player has come, bound to the exact bytes
// of the set by their CRC-32 and kept enciphered as hexadecimal text in a profile file.

#include <cstddef>
#include <cstdint>
#include <string>

// The cipher of save records. Words of 32 bits pass through six stages; each stage runs
// rounds of "offset, permute the number's digits in some radix, offset back". Every stage
// maps 32-bit values one to one, so each has an exact inverse.
namespace savecipher {

// Enciphers bytes (padded with zeros to whole words) into 8 upper-case hex digits per word.
std::string Encipher(const uint8_t* bytes, size_t n);
// Deciphers 8 hex digits per word into at most capacity bytes. False for a text whose length
// is not a multiple of 8 or that holds anything but hex digits (either case).
bool Decipher(const std::string& text, uint8_t* out, size_t capacity);

// Stage s (1..6) alone and its inverse, without the whitening that joins the stages.
uint32_t RunStage(int s, uint32_t x);
uint32_t RunStageInverse(int s, uint32_t x);

}  // namespace savecipher

class CSaveData {
public:
    static constexpr const char* kSection = "SaveData";

    // Binds the record to the stage set's bytes and names the save file.
    void Attach(const std::string& path, const uint8_t* bytes, size_t length);
    // Writes {crc, furthest, current} under this set's key. False when no save file is named,
    // or when the file could not be replaced (it then keeps its earlier records).
    bool Write(int furthest, int current);
    // True, with both set, only when the save file holds a valid record for this set.
    bool Read(int& furthest, int& current) const;

    uint32_t GetCrc() const { return m_crc; }
    const std::string& GetPath() const { return m_strPath; }
    // The set's key: the CRC's four bytes, lowest first, as hex digits.
    std::string GetKey() const;

private:
    uint32_t m_crc = 0;
    std::string m_strPath;
};
