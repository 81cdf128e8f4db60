/*
 * Checks two readers of binary data: the package, whose directory leads from an id to a stretch of
 * bytes, and the packed stream, which is run-length coded and may be scrambled. Package tests
 * build a header, directory records and data by hand, then open them and read entries by id.
 * Stream tests unpack hand-made bodies first, then compare PackStream with fixed bytes and with
 * its own inverse.
 */
#include <gtest/gtest.h>

#include <random>

#include "StageFixtures.h"
#include "stage/Package.h"

using fixtures::Bytes;

namespace {

// Builds the 64-byte header: 9 letters, a zero byte, 2 bytes of version, 4 of count and 48 of
// filler. The filler is 0xEE, not zero, so a reader that started to demand zeros there would be
// noticed.
Bytes Header(uint32_t count, unsigned version = 1) {
    Bytes b;
    b.Text("VDPACKAGE").U8(0).U16(version).U32(count).Fill(48, 0xEE);
    return b;
}

// Turns just CPackageException into false; a fault of another type escapes and fails the test.
bool Opens(const std::vector<uint8_t>& bytes) {
    CMemFile file(bytes.data(), bytes.size());
    CPackageReader reader;
    try {
        reader.Open(&file);
    } catch (const CPackageException&) {
        return false;
    }
    return reader.IsOpen();
}

// The output has to come back rewound, so that a caller can read the entry from its start straight
// away.
std::vector<uint8_t> Entry(CPackageReader& reader, uint32_t id) {
    CMemFile out;
    reader.ReadEntry(id, &out);
    EXPECT_EQ(out.GetPosition(), 0u);
    return out.Bytes();
}

TEST(PackageReader, HeaderFaultsAreRefused) {
    EXPECT_TRUE(Opens(Header(0).v));
    auto tenth = Header(0).v;
    // Index 9 is the zero byte after the nine letters; it is part of what is compared.
    tenth[9] = 'X';
    EXPECT_FALSE(Opens(tenth));
    EXPECT_FALSE(Opens(Header(0, 2).v));
    auto short63 = Header(0).v;
    short63.pop_back();
    EXPECT_FALSE(Opens(short63));
    EXPECT_FALSE(Opens({}));
}

// A record is 16 bytes: id, size, offset and one more field. Offsets count from the end of the
// directory, so with four bytes of data (size 4, offset 0) and (size 0, offset 4) are the last
// that fit.
TEST(PackageReader, ADirectoryOrEntryPastTheEndIsRefused) {
    // One record with the given size and offset, then four bytes of data.
    auto oneEntry = [](uint32_t size, uint32_t offset) {
        return Header(1).U32(7).U32(size).U32(offset).U32(0).Text("abcd").v;
    };
    EXPECT_TRUE(Opens(oneEntry(4, 0))) << "fits exactly";
    EXPECT_TRUE(Opens(oneEntry(0, 4))) << "an empty entry at the very end";
    // Two cases aim at 32-bit arithmetic. 16 x 0x10000001 is 0x100000010, which cut to 32 bits
    // leaves 16, just the one record present. 0xFFFFFFF8 + 0x10 wraps to 8 in the same way. The
    // limits must therefore be worked out in a wider type or by subtraction.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } refused[] = {
        {"count 2, room for one record", Header(2).U32(0).U32(0).U32(0).U32(0).v},
        {"16 x count overflows 32 bits", Header(0x10000001).U32(0).U32(0).U32(0).U32(0).v},
        {"one byte too long", oneEntry(5, 0)},
        {"starts one byte late", oneEntry(4, 1)},
        {"offset far beyond the end", oneEntry(1, 0xFFFFFFFF)},
        {"offset + size wraps 32 bits", oneEntry(0x10, 0xFFFFFFF8)},
        // Only the game's own entries are ever read, but any entry past the end means the
        // file was cut short.
        {"an unused entry past the end",
         Header(2).U32(0).U32(4).U32(0).U32(0).U32(99).U32(8).U32(0).U32(0).Text("abcd").v},
    };
    for (const auto& c : refused) EXPECT_FALSE(Opens(c.bytes)) << c.what;

    // A file that shrinks once the directory was read is still never read past its end.
    auto bytes = oneEntry(4, 0);
    CMemFile file(bytes);
    CPackageReader reader;
    reader.Open(&file);
    // The reader works on the file object it was given, so assigning to that object changes what
    // it reads. Three data bytes are left for an entry of four.
    file = CMemFile(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    CMemFile out;
    EXPECT_THROW(reader.ReadEntry(7, &out), CPackageException);
    EXPECT_FALSE(reader.IsOpen());
    // Once a read has failed, every later one fails too.
    file = CMemFile(bytes);
    // The full bytes are back, so this refusal comes from the state of the reader and not from the
    // file.
    EXPECT_THROW(reader.ReadEntry(7, &out), CPackageException);
}

// The directory is sorted neither by id nor by offset, and the first record with the wanted id
// wins: id 0 gives three bytes from offset 2, "ABC", where the later record would give "x". An
// entry of size 0 is found and read as empty, while the absent id 7 is a fault.
TEST(PackageReader, EntriesAreFoundByIdWhereverTheyLie) {
    auto bytes = Header(4)
                     .U32(0x1001)
                     .U32(2)
                     .U32(0)
                     .U32(0)
                     .U32(0)
                     .U32(3)
                     .U32(2)
                     .U32(0)
                     .U32(0x1000)
                     .U32(0)
                     .U32(0)
                     .U32(0)
                     .U32(0)
                     .U32(1)
                     .U32(0)
                     .U32(0)  // a second id 0: never used
                     .Text("xyABC")
                     .v;
    CMemFile file(bytes.data(), bytes.size());
    CPackageReader reader;
    reader.Open(&file);
    ASSERT_EQ(reader.GetEntries().size(), 4u);
    EXPECT_EQ(Entry(reader, 0), (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(Entry(reader, 0x1001), (std::vector<uint8_t>{'x', 'y'}));
    EXPECT_TRUE(Entry(reader, 0x1000).empty());
    CMemFile out;
    EXPECT_THROW(reader.ReadEntry(7, &out), CPackageException);
}

TEST(PackageReader, NothingOpenMeansEveryReadFails) {
    CPackageReader reader;
    CMemFile out;
    EXPECT_THROW(reader.ReadEntry(0, &out), CPackageException);
    // Opening a null file does not throw; the fault shows at the first read.
    reader.Open(nullptr);
    EXPECT_THROW(reader.ReadEntry(0, &out), CPackageException);
    auto empty = Header(0).v;
    CMemFile file(empty.data(), empty.size());
    reader.Open(&file);
    EXPECT_THROW(reader.ReadEntry(0, &out), CPackageException);
    try {
        // Caught through the base type, so code that handles CException in general gets package
        // faults too.
        reader.ReadEntry(0, &out);
    } catch (const CException& e) {
        EXPECT_EQ(e.GetErrorMessage(), "");
    }
}

// Both files must end up at position 0, the input too, so that the same stream can be unpacked
// again.
std::vector<uint8_t> Unpack(const std::vector<uint8_t>& packed) {
    CMemFile in(packed.data(), packed.size());
    CMemFile out;
    UnpackStream(&out, &in);
    EXPECT_EQ(in.GetPosition(), 0u);
    EXPECT_EQ(out.GetPosition(), 0u);
    return out.Bytes();
}

// 18 bytes in all: 9 of magic, 2 of version, 4 of unpacked length, 1 escape byte and 2 of mode.
// The tests further down cut the body off at that offset.
Bytes StreamHeader(int32_t length, int escape, unsigned mode, unsigned version = 1) {
    Bytes b;
    b.Text("#Q(u!$l_*").U16(version).U32(static_cast<uint32_t>(length)).U8(escape).U16(mode);
    return b;
}

// A run is three bytes: escape, value, count. The length is tested between items and not inside a
// run: with length 2, 'a' gives one byte, so the run of four is still started and the result has
// five. A length of zero or below ends the work before the body is looked at.
TEST(PackedStream, RunsAndLengths) {
    EXPECT_TRUE(Unpack(StreamHeader(0, 0xE5, 0).Text("ignored").v).empty());
    EXPECT_TRUE(Unpack(StreamHeader(-3, 0xE5, 0).v).empty());
    EXPECT_EQ(Unpack(StreamHeader(5, 0xE5, 0).Text("ab").Raw({0xE5, 'c', 3}).v),
              (std::vector<uint8_t>{'a', 'b', 'c', 'c', 'c'}));
    // The last run is written whole even past the length; a run of 0 writes nothing.
    EXPECT_EQ(Unpack(StreamHeader(2, 0xE5, 0).Raw({0xE5, 'z', 0, 'a', 0xE5, 'q', 4}).v),
              (std::vector<uint8_t>{'a', 'q', 'q', 'q', 'q'}));
    // An escaped escape byte.
    EXPECT_EQ(Unpack(StreamHeader(1, 0xE5, 0).Raw({0xE5, 0xE5, 1}).v),
              (std::vector<uint8_t>{0xE5}));
}

// A wrong magic, version or mode is a bad index; running out of bytes is an end of file, be it in
// the magic, between plain bytes or inside a run that lacks its count.
TEST(PackedStream, FaultsRaiseTheirCause) {
    struct Case {
        std::vector<uint8_t> bytes;
        CArchiveException::Cause cause;
    } cases[] = {
        {Bytes().Text("#Q(u!$l_+").U16(1).v, CArchiveException::badIndex},
        {StreamHeader(1, 0, 0, 2).Text("a").v, CArchiveException::badIndex},
        {StreamHeader(1, 0, 3).Text("a").v, CArchiveException::badIndex},
        {Bytes().Text("#Q(u").v, CArchiveException::endOfFile},
        {StreamHeader(4, 0xE5, 0).Text("abc").v, CArchiveException::endOfFile},
        {StreamHeader(9, 0xE5, 0).Raw({'a', 0xE5, 'b'}).v, CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        try {
            Unpack(c.bytes);
            // Without this, a stream that unpacked by mistake would pass unnoticed.
            ADD_FAILURE() << "unpacked";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

// The scrambled forms are fixed by the format: these bytes must never change, or every
// stage set written so far becomes unreadable.
TEST(PackedStream, ScrambledBodiesAreFixedByTheFormat) {
    std::vector<uint8_t> plain = {'Q', 'Q', 'Q', 'Q', 'Q', 0x00, 0x2E, 0x01};
    auto mode1 = PackStream(plain.data(), plain.size(), 0x2E, 1);
    auto mode2 = PackStream(plain.data(), plain.size(), 0x2E, 2);
    // The body starts after the 18-byte header.
    std::vector<uint8_t> body1(mode1.begin() + 18, mode1.end());
    std::vector<uint8_t> body2(mode2.begin() + 18, mode2.end());
    // Triples (2E 'Q' 5), 00, (2E 2E 1), 01; mode 1 chains through all eight stored bytes,
    // the bytes of the triples included.
    EXPECT_EQ(body1, (std::vector<uint8_t>{0x9B, 0xFC, 0xD1, 0x15, 0x10, 0x79, 0x45, 0x8E}));
    // Mode 2 treats equal bytes alike wherever they stand: the three 2E bytes all become 24. In
    // mode 1 the same three become 9B, 10 and 79, since what went before counts as well.
    EXPECT_EQ(body2, (std::vector<uint8_t>{0x24, 0xD3, 0x96, 0xC6, 0x24, 0x24, 0xD6, 0xD6}));
    EXPECT_EQ(Unpack(mode1), plain);
    EXPECT_EQ(Unpack(mode2), plain);
}

TEST(PackedStream, PackingRoundTripsAnyBytesInEveryMode) {
    // The fixed seed gives the same data on each run, so a failing trial number can be looked up
    // again.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> plain(rng() % 2000);
        // Long runs and few distinct values exercise the escape triples.
        for (size_t i = 0; i < plain.size();) {
            // Odd trials make runs of up to 300, more than a one-byte count can hold, so the
            // packer has to split them into several triples.
            size_t run = 1 + rng() % (trial % 2 ? 300 : 3);
            uint8_t v = static_cast<uint8_t>(rng() % (trial % 5 == 0 ? 256 : 4));
            for (size_t k = 0; k < run && i < plain.size(); ++k) plain[i++] = v;
        }
        for (uint16_t mode : {0, 1, 2}) {
            // Every third trial takes the first data byte as the escape, which forces the packer
            // to write the escape byte itself as a run. Empty data has no first byte, hence the 0.
            uint8_t escape = trial % 3 == 0 ? plain.empty() ? 0 : plain[0]
                                            : ChooseEscapeByte(plain.data(), plain.size());
            auto packed = PackStream(plain.data(), plain.size(), escape, mode);
            ASSERT_EQ(Unpack(packed), plain) << trial << " mode " << mode;
            PackedStreamHeader h = ReadPackedStreamHeader(packed.data(), packed.size());
            EXPECT_EQ(h.mode, mode);
            EXPECT_EQ(h.escape, escape);
            EXPECT_EQ(h.length, static_cast<int32_t>(plain.size()));
        }
    }
}

// Where several values are equally rare the lowest is taken: after 0, 1 and 2 the values from 3 up
// are all unused, and 3 is chosen.
TEST(PackedStream, TheEscapeByteIsTheRarestValue) {
    std::vector<uint8_t> all;
    for (int b = 0; b < 256; ++b) all.insert(all.end(), b == 0x37 ? 1 : 2, static_cast<uint8_t>(b));
    EXPECT_EQ(ChooseEscapeByte(all.data(), all.size()), 0x37);
    std::vector<uint8_t> some = {0, 1, 2};
    EXPECT_EQ(ChooseEscapeByte(some.data(), some.size()), 3);
}

}  // namespace
