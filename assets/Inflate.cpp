#include "Inflate.h"

#include <array>

namespace morvane {

namespace {

// Reads the stream's bits from the low end of each byte, as deflate stores them.
struct Bits {
    Bytes in;
    std::size_t at = 0;
    std::uint32_t buffer = 0;
    int held = 0;
    bool overrun = false;

    int take(int count) { // count <= 16
        while (held < count) {
            if (at == in.size()) {
                overrun = true;
                return 0;
            }
            buffer |= std::uint32_t(in[at++]) << held;
            held += 8;
        }
        const int value = int(buffer & ((1u << count) - 1u));
        buffer >>= count;
        held -= count;
        return value;
    }
    void toByte() {
        buffer = 0;
        held = 0;
    }
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: how many codes of each length, and the symbols in
// code order.
struct Code {
    std::array<std::int16_t, kMaxBits + 1> count{};
    std::array<std::int16_t, 288> symbol{};
};

// Builds `code` from the code length of each symbol. Negative: over-subscribed;
// positive: incomplete (some codes unused); zero: complete.
int build(Code &code, const std::int16_t *length, int symbols) {
    code.count.fill(0);
    for (int s = 0; s < symbols; ++s)
        ++code.count[size_t(length[s])];
    if (code.count[0] == symbols)
        return 0; // no codes: complete, and any use of it fails
    int left = 1;
    for (int len = 1; len <= kMaxBits; ++len) {
        left <<= 1;
        left -= code.count[size_t(len)];
        if (left < 0)
            return left;
    }
    std::array<std::int16_t, kMaxBits + 1> offset{};
    for (int len = 1; len < kMaxBits; ++len)
        offset[size_t(len) + 1] = std::int16_t(offset[size_t(len)] + code.count[size_t(len)]);
    for (int s = 0; s < symbols; ++s)
        if (length[s] != 0)
            code.symbol[size_t(offset[size_t(length[s])]++)] = std::int16_t(s);
    return left;
}

// The next symbol of `code`, or -1 when the bits make no code of it.
int decode(Bits &bits, const Code &code) {
    int value = 0, first = 0, index = 0;
    for (int len = 1; len <= kMaxBits; ++len) {
        value |= bits.take(1);
        if (bits.overrun)
            return -1;
        const int count = code.count[size_t(len)];
        if (value - count < first)
            return code.symbol[size_t(index + (value - first))];
        index += count;
        first += count;
        first <<= 1;
        value <<= 1;
    }
    return -1;
}

constexpr std::array<std::int16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::int16_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::int16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::int16_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Where the bytes go: never past `size`.
struct Output {
    std::vector<std::uint8_t> &bytes;
    std::size_t size;
    bool put(std::uint8_t b) {
        if (bytes.size() == size)
            return false;
        bytes.push_back(b);
        return true;
    }
};

// One block's symbols up to its end code.
bool inflateCodes(Bits &bits, Output &out, const Code &lengths, const Code &distances) {
    for (;;) {
        int symbol = decode(bits, lengths);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            if (!out.put(std::uint8_t(symbol)))
                return false;
            continue;
        }
        if (symbol == 256)
            return true;
        symbol -= 257;
        if (symbol >= 29)
            return false;
        const int length = kLengthBase[size_t(symbol)] + bits.take(kLengthExtra[size_t(symbol)]);
        const int d = decode(bits, distances);
        if (d < 0 || d >= 30)
            return false;
        const std::size_t distance =
            std::size_t(kDistanceBase[size_t(d)] + bits.take(kDistanceExtra[size_t(d)]));
        if (bits.overrun || distance > out.bytes.size())
            return false;
        for (int i = 0; i < length; ++i)
            if (!out.put(out.bytes[out.bytes.size() - distance]))
                return false;
    }
}

bool inflateStored(Bits &bits, Output &out) {
    bits.toByte();
    if (bits.in.size() - bits.at < 4)
        return false;
    const unsigned length = bits.in[bits.at] | unsigned(bits.in[bits.at + 1]) << 8;
    const unsigned check = bits.in[bits.at + 2] | unsigned(bits.in[bits.at + 3]) << 8;
    bits.at += 4;
    if (length != (~check & 0xffffu) || bits.in.size() - bits.at < length)
        return false;
    for (unsigned i = 0; i < length; ++i)
        if (!out.put(bits.in[bits.at++]))
            return false;
    return true;
}

bool inflateFixed(Bits &bits, Output &out) {
    static const std::array<Code, 2> fixed = [] {
        std::array<std::int16_t, 288> length{};
        for (int s = 0; s < 288; ++s)
            length[size_t(s)] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<Code, 2> codes;
        build(codes[0], length.data(), 288);
        length.fill(5);
        build(codes[1], length.data(), 30);
        return codes;
    }();
    return inflateCodes(bits, out, fixed[0], fixed[1]);
}

bool inflateDynamic(Bits &bits, Output &out) {
    static constexpr std::array<std::uint8_t, 19> kOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
    const int lengthCount = bits.take(5) + 257;
    const int distanceCount = bits.take(5) + 1;
    const int codeCount = bits.take(4) + 4;
    if (bits.overrun || lengthCount > 286 || distanceCount > 30)
        return false;
    std::array<std::int16_t, 286 + 30> length{};
    for (int i = 0; i < codeCount; ++i)
        length[kOrder[size_t(i)]] = std::int16_t(bits.take(3));
    Code lengthCode;
    if (bits.overrun || build(lengthCode, length.data(), 19) != 0)
        return false; // the code of the code lengths must be complete
    length.fill(0);
    for (int i = 0; i < lengthCount + distanceCount;) {
        const int symbol = decode(bits, lengthCode);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            length[size_t(i++)] = std::int16_t(symbol);
            continue;
        }
        std::int16_t repeated = 0;
        int times;
        if (symbol == 16) {
            if (i == 0)
                return false; // nothing to repeat
            repeated = length[size_t(i) - 1];
            times = 3 + bits.take(2);
        } else if (symbol == 17) {
            times = 3 + bits.take(3);
        } else {
            times = 11 + bits.take(7);
        }
        if (bits.overrun || i + times > lengthCount + distanceCount)
            return false;
        while (times-- > 0)
            length[size_t(i++)] = repeated;
    }
    if (length[256] == 0)
        return false; // no end code
    Code lengths, distances;
    // An incomplete code is allowed only as a single code of one bit.
    int left = build(lengths, length.data(), lengthCount);
    if (left < 0 || (left > 0 && lengthCount != lengths.count[0] + lengths.count[1]))
        return false;
    left = build(distances, length.data() + lengthCount, distanceCount);
    if (left < 0 || (left > 0 && distanceCount != distances.count[0] + distances.count[1]))
        return false;
    return inflateCodes(bits, out, lengths, distances);
}

std::uint32_t adler32(const std::vector<std::uint8_t> &bytes) {
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : bytes) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return b << 16 | a;
}

} // namespace

bool inflateZlib(Bytes stream, std::size_t size, std::vector<std::uint8_t> &out) {
    out.clear();
    out.reserve(size);
    if (stream.size() < 2 + 4)
        return false;
    const unsigned method = stream[0], flags = stream[1];
    if ((method & 0x0fu) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 ||
        (flags & 0x20u) != 0)
        return false; // not deflate, a window too large, a bad check, or a dictionary
    Bits bits{stream.subspan(2)};
    Output output{out, size};
    for (bool last = false; !last;) {
        last = bits.take(1) != 0;
        const int type = bits.take(2);
        if (bits.overrun)
            return false;
        const bool ok = type == 0   ? inflateStored(bits, output)
                        : type == 1 ? inflateFixed(bits, output)
                        : type == 2 ? inflateDynamic(bits, output)
                                    : false;
        if (!ok || bits.overrun)
            return false;
    }
    // The checksum follows on the next whole byte.
    const std::size_t at = 2 + bits.at;
    if (out.size() != size || stream.size() - at < 4)
        return false;
    const std::uint32_t stored = std::uint32_t(stream[at]) << 24 |
                                 std::uint32_t(stream[at + 1]) << 16 |
                                 std::uint32_t(stream[at + 2]) << 8 | stream[at + 3];
    return stored == adler32(out);
}

} // namespace morvane
