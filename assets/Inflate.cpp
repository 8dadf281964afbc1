#include "Inflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace morvane {

namespace {

// Reads the stream's bits from the low end of each byte, as deflate stores them,
// eight bytes at a time where the stream has them.
struct Bits {
    Bytes in;
    std::size_t at = 0;     // the first byte not yet in the buffer
    std::uint64_t buffer = 0;
    int held = 0;           // the buffer's bits, all from the stream
    bool overrun = false;

    // Tops the buffer up to at least 56 bits, or to the stream's end.
    void fill() {
        if constexpr (std::endian::native == std::endian::little) {
            if (in.size() - at >= 8) {
                std::uint64_t word;
                std::memcpy(&word, in.data() + at, 8);
                // The bits past `held` that this puts in are those the next fill
                // puts there again.
                buffer |= word << held;
                at += std::size_t(63 - held) >> 3;
                held |= 56;
                return;
            }
        }
        while (held <= 56 && at < in.size()) {
            buffer |= std::uint64_t(in[at++]) << held;
            held += 8;
        }
    }
    int take(int count) { // count <= 16
        if (held < count) {
            fill();
            if (held < count) {
                overrun = true;
                return 0;
            }
        }
        const int value = int(buffer & ((std::uint64_t(1) << count) - 1u));
        buffer >>= count;
        held -= count;
        return value;
    }
    // On to the next whole byte: the whole bytes held go back to the stream.
    void toByte() {
        at -= std::size_t(held / 8);
        buffer = 0;
        held = 0;
    }
};

constexpr int kMaxBits = 15;

// Codes up to this long are decoded with one look-up; longer ones bit by bit.
constexpr int kFastBits = 10;

// A canonical Huffman code: how many codes of each length, the symbols in code
// order, and for every kFastBits bits of the stream the symbol whose code they
// start with and its length, as symbol << 4 | length (0: a longer code, or none).
struct Code {
    std::array<std::int16_t, kMaxBits + 1> count{};
    std::array<std::int16_t, 288> symbol{};
    std::array<std::uint16_t, 1 << kFastBits> fast{};
};

// Builds `code` from the code length of each symbol. Negative: over-subscribed;
// positive: incomplete (some codes unused); zero: complete.
int build(Code &code, const std::int16_t *length, int symbols) {
    code.count.fill(0);
    code.fast.fill(0);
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
    // The stream holds a code's bits first bit first, so each short code's entry
    // is at its bits reversed, repeated for every value of the bits after it.
    unsigned next = 0;
    int index = 0;
    for (int len = 1; len <= kFastBits; ++len, next <<= 1)
        for (int k = 0; k < code.count[size_t(len)]; ++k, ++next) {
            unsigned reversed = 0;
            for (int bit = 0; bit < len; ++bit)
                reversed |= ((next >> bit) & 1u) << (len - 1 - bit);
            const auto entry = std::uint16_t(code.symbol[size_t(index++)] << 4 | len);
            for (unsigned at = reversed; at < code.fast.size(); at += 1u << len)
                code.fast[at] = entry;
        }
    return left;
}

// The next symbol of `code` bit by bit, or -1 when the bits make no code of it.
int decodeSlowly(Bits &bits, const Code &code) {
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

// The next symbol of `code`, or -1 when the bits make no code of it.
inline int decode(Bits &bits, const Code &code) {
    if (bits.held < kMaxBits)
        bits.fill();
    const unsigned entry = code.fast[size_t(bits.buffer & ((1u << kFastBits) - 1u))];
    const int length = int(entry & 15u);
    // (Near the stream's end the look-up may have read past the bits held.)
    if (entry == 0 || length > bits.held)
        return decodeSlowly(bits, code);
    bits.buffer >>= length;
    bits.held -= length;
    return int(entry >> 4);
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
    std::uint8_t *bytes;
    std::size_t size;
    std::size_t at = 0;
};

// One block's symbols up to its end code.
bool inflateCodes(Bits &bits, Output &out, const Code &lengths, const Code &distances) {
    std::uint8_t *const bytes = out.bytes;
    const std::size_t size = out.size;
    std::size_t at = out.at;
    for (;;) {
        int symbol = decode(bits, lengths);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            if (at == size)
                return false;
            bytes[at++] = std::uint8_t(symbol);
            continue;
        }
        if (symbol == 256) {
            out.at = at;
            return true;
        }
        symbol -= 257;
        if (symbol >= 29)
            return false;
        const std::size_t length =
            std::size_t(kLengthBase[size_t(symbol)] + bits.take(kLengthExtra[size_t(symbol)]));
        const int d = decode(bits, distances);
        if (d < 0 || d >= 30)
            return false;
        const std::size_t distance =
            std::size_t(kDistanceBase[size_t(d)] + bits.take(kDistanceExtra[size_t(d)]));
        if (bits.overrun || distance > at || length > size - at)
            return false;
        std::uint8_t *to = bytes + at;
        const std::uint8_t *from = to - distance;
        if (distance >= length) {
            std::memcpy(to, from, length);
        } else {
            // The copy overlaps what it makes: a repeated run, byte by byte.
            for (std::size_t i = 0; i < length; ++i)
                to[i] = from[i];
        }
        at += length;
    }
}

bool inflateStored(Bits &bits, Output &out) {
    bits.toByte();
    if (bits.in.size() - bits.at < 4)
        return false;
    const unsigned length = bits.in[bits.at] | unsigned(bits.in[bits.at + 1]) << 8;
    const unsigned check = bits.in[bits.at + 2] | unsigned(bits.in[bits.at + 3]) << 8;
    bits.at += 4;
    if (length != (~check & 0xffffu) || bits.in.size() - bits.at < length ||
        out.size - out.at < length)
        return false;
    std::memcpy(out.bytes + out.at, bits.in.data() + bits.at, length);
    bits.at += length;
    out.at += length;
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
    // 5552 bytes at most between the reductions keep b below 2^32.
    constexpr std::size_t kRun = 5552;
    std::uint32_t a = 1, b = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), at + kRun);
        for (; at < end; ++at) {
            a += bytes[at];
            b += a;
        }
        a %= 65521u;
        b %= 65521u;
    }
    return b << 16 | a;
}

} // namespace

bool inflateZlib(Bytes stream, std::size_t size, std::vector<std::uint8_t> &out) {
    out.clear();
    if (stream.size() < 2 + 4)
        return false;
    const unsigned method = stream[0], flags = stream[1];
    if ((method & 0x0fu) != 8 || (method >> 4) > 7 || (method << 8 | flags) % 31 != 0 ||
        (flags & 0x20u) != 0)
        return false; // not deflate, a window too large, a bad check, or a dictionary
    out.resize(size);
    Bits bits{stream.subspan(2)};
    Output output{out.data(), size};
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
    bits.toByte();
    out.resize(output.at);
    const std::size_t at = 2 + bits.at;
    if (output.at != size || stream.size() - at < 4)
        return false;
    const std::uint32_t stored = std::uint32_t(stream[at]) << 24 |
                                 std::uint32_t(stream[at + 1]) << 16 |
                                 std::uint32_t(stream[at + 2]) << 8 | stream[at + 3];
    return stored == adler32(out);
}

} // namespace morvane
