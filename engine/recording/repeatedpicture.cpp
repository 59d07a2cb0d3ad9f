#include "engine/recording/repeatedpicture.h"

#include <algorithm>

namespace capengine {

namespace {

// Reads an RBSP (emulation prevention bytes removed) bit by bit.
class BitReader
{
public:
    explicit BitReader(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    bool failed() const { return m_pos > m_data.size() * 8; }
    unsigned bit()
    {
        if (m_pos >= m_data.size() * 8) {
            m_pos = m_data.size() * 8 + 1;
            return 0;
        }
        const unsigned b = (m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1;
        ++m_pos;
        return b;
    }
    unsigned bits(int n)
    {
        unsigned v = 0;
        while (n-- > 0)
            v = v << 1 | bit();
        return v;
    }
    unsigned ue()
    {
        int zeros = 0;
        while (!bit() && !failed() && zeros < 32)
            ++zeros;
        return (1u << zeros) - 1 + bits(zeros);
    }
    int se()
    {
        const unsigned v = ue();
        return v & 1 ? int((v + 1) / 2) : -int(v / 2);
    }

private:
    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
};

class BitWriter
{
public:
    void bit(unsigned b)
    {
        m_cur = uint8_t(m_cur << 1 | (b & 1));
        if (++m_count == 8) {
            m_bytes.push_back(m_cur);
            m_cur = 0;
            m_count = 0;
        }
    }
    void bits(unsigned v, int n)
    {
        while (n-- > 0)
            bit(v >> n & 1);
    }
    void ue(unsigned v)
    {
        const unsigned x = v + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        bits(0, len);
        bits(x, len + 1);
    }
    void se(int v) { ue(v > 0 ? unsigned(2 * v - 1) : unsigned(-2 * v)); }
    bool aligned() const { return m_count == 0; }
    void alignWithZeros()
    {
        while (m_count != 0)
            bit(0);
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    uint8_t m_cur = 0;
    int m_count = 0;
};

// The NAL units of an Annex B stream, without start codes and emulation prevention bytes.
std::vector<std::vector<uint8_t>> nalUnits(const uint8_t* data, int size)
{
    std::vector<std::vector<uint8_t>> units;
    int i = 0;
    auto startCodeAt = [&](int at) { return at + 2 < size && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1; };
    while (i < size && !startCodeAt(i))
        ++i;
    while (i < size) {
        i += 3;
        std::vector<uint8_t> unit;
        int zeros = 0;
        for (; i < size && !startCodeAt(i); ++i) {
            if (zeros >= 2 && data[i] == 3) {   // emulation prevention
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            unit.push_back(data[i]);
        }
        while (!unit.empty() && unit.back() == 0)   // the zero of a four-byte start code
            unit.pop_back();
        if (!unit.empty())
            units.push_back(std::move(unit));
    }
    return units;
}

// Range of the least probable symbol by probability state and quarter of the range.
constexpr uint8_t kRangeLps[64][4] = {
    {128, 176, 208, 240}, {128, 167, 197, 227}, {128, 158, 187, 216}, {123, 150, 178, 205},
    {116, 142, 169, 195}, {111, 135, 160, 185}, {105, 128, 152, 175}, {100, 122, 144, 166},
    {95, 116, 137, 158},  {90, 110, 130, 150},  {85, 104, 123, 142},  {81, 99, 117, 135},
    {77, 94, 111, 128},   {73, 89, 105, 122},   {69, 85, 100, 116},   {66, 80, 95, 110},
    {62, 76, 90, 104},    {59, 72, 86, 99},     {56, 69, 81, 94},     {53, 65, 77, 89},
    {51, 62, 73, 85},     {48, 59, 69, 80},     {46, 56, 66, 76},     {43, 53, 63, 72},
    {41, 50, 59, 69},     {39, 48, 56, 65},     {37, 45, 54, 62},     {35, 43, 51, 59},
    {33, 41, 48, 56},     {32, 39, 46, 53},     {30, 37, 43, 50},     {29, 35, 41, 48},
    {27, 33, 39, 45},     {26, 31, 37, 43},     {24, 30, 35, 41},     {23, 28, 33, 39},
    {22, 27, 32, 37},     {21, 26, 30, 35},     {20, 24, 29, 33},     {19, 23, 27, 31},
    {18, 22, 26, 30},     {17, 21, 25, 28},     {16, 20, 23, 27},     {15, 19, 22, 25},
    {14, 18, 21, 24},     {14, 17, 20, 23},     {13, 16, 19, 22},     {12, 15, 18, 21},
    {12, 14, 17, 20},     {11, 14, 16, 19},     {11, 13, 15, 18},     {10, 12, 15, 17},
    {10, 12, 14, 16},     {9, 11, 13, 15},      {9, 11, 12, 14},      {8, 10, 12, 14},
    {8, 9, 11, 13},       {7, 9, 11, 12},       {7, 9, 10, 12},       {7, 8, 10, 11},
    {6, 8, 9, 11},        {6, 7, 9, 10},        {6, 7, 8, 9},         {2, 2, 2, 2}};

// The arithmetic coder, for the two kinds of bins a skipped slice holds: the skip flag of
// one context, always its more probable value here, and the end-of-slice flag.
class CabacWriter
{
public:
    CabacWriter(BitWriter& out, int state) : m_out(out), m_state(state) {}

    void mostProbable()
    {
        m_range -= kRangeLps[m_state][(m_range >> 6) & 3];
        m_state = std::min(m_state + 1, 62);
        renormalise();
    }
    void terminate(int bin)
    {
        m_range -= 2;
        if (bin) {
            m_low += m_range;
            // Flush: the last bit written is the slice data's stop bit.
            m_range = 2;
            renormalise();
            put((m_low >> 9) & 1);
            m_out.bits(((m_low >> 7) & 3) | 1, 2);
        } else {
            renormalise();
        }
    }

private:
    void renormalise()
    {
        while (m_range < 256) {
            if (m_low < 256) {
                put(0);
            } else if (m_low >= 512) {
                m_low -= 512;
                put(1);
            } else {
                m_low -= 256;
                ++m_outstanding;
            }
            m_range <<= 1;
            m_low <<= 1;
        }
    }
    void put(unsigned b)
    {
        if (m_first)
            m_first = false;
        else
            m_out.bit(b);
        for (; m_outstanding > 0; --m_outstanding)
            m_out.bit(1 - b);
    }
    BitWriter& m_out;
    int m_state;
    unsigned m_low = 0;
    unsigned m_range = 510;
    int m_outstanding = 0;
    bool m_first = true;
};

} // namespace

bool RepeatedPicture::init(const uint8_t* headers, int size)
{
    bool sps = false, pps = false;
    for (std::vector<uint8_t>& unit : nalUnits(headers, size)) {
        const int type = unit[0] & 0x1f;
        unit.erase(unit.begin());
        BitReader r(std::move(unit));
        if (type == 7) {
            const unsigned profile = r.bits(8);
            r.bits(16);   // constraint flags, level
            m_spsId = int(r.ue());
            if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
                profile == 83 || profile == 86 || profile == 118 || profile == 128) {
                m_chromaFormat = int(r.ue());
                if (m_chromaFormat == 3)
                    r.bit();   // separate colour planes
                r.ue();        // bit depths
                r.ue();
                r.bit();       // transform bypass
                if (r.bit())   // scaling matrices: not written by the encoders used here
                    return false;
            }
            m_log2MaxFrameNum = int(r.ue()) + 4;
            if (r.ue() != 0)   // picture order count type 0 only
                return false;
            m_log2MaxPocLsb = int(r.ue()) + 4;
            r.ue();            // reference frames
            r.bit();           // gaps in frame_num allowed
            m_widthMbs = int(r.ue()) + 1;
            m_heightMbs = int(r.ue()) + 1;
            if (!r.bit())      // frames only
                return false;
            sps = !r.failed();
        } else if (type == 8) {
            m_ppsId = int(r.ue());
            if (int(r.ue()) != m_spsId)
                return false;
            if (!r.bit())      // CABAC
                return false;
            m_bottomFieldPocInPps = r.bit();
            if (r.ue() != 0)   // slice groups
                return false;
            r.ue();            // default reference indices
            r.ue();
            m_weightedPred = r.bit();
            r.bits(2);         // weighted bi-prediction
            m_picInitQp = 26 + r.se();
            r.se();            // init qs
            r.se();            // chroma qp offset
            m_deblockingControl = r.bit();
            r.bit();           // constrained intra prediction
            m_redundantPicCnt = r.bit();
            pps = !r.failed();
        }
    }
    return sps && pps && m_widthMbs > 0 && m_heightMbs > 0;
}

std::vector<uint8_t> RepeatedPicture::skipFrame(int sinceIdr) const
{
    BitWriter w;
    // Slice header of a P slice after the IDR picture: frame_num one past it, as for every
    // picture not used for reference; order count two a frame, as the encoder counts.
    w.ue(0);               // first macroblock
    w.ue(5);               // P, all slices of the picture
    w.ue(unsigned(m_ppsId));
    w.bits(1u % (1u << m_log2MaxFrameNum), m_log2MaxFrameNum);
    w.bits(unsigned(2 * sinceIdr) & ((1u << m_log2MaxPocLsb) - 1), m_log2MaxPocLsb);
    if (m_bottomFieldPocInPps)
        w.se(0);
    if (m_redundantPicCnt)
        w.ue(0);
    w.bit(1);              // one reference picture: the IDR
    w.ue(0);
    w.bit(0);              // reference list as it is
    if (m_weightedPred) {  // default weights
        w.ue(0);
        if (m_chromaFormat != 0)
            w.ue(0);
        w.bit(0);
        if (m_chromaFormat != 0)
            w.bit(0);
    }
    w.ue(0);               // CABAC tables 0
    // Slice QP 26: what it is does not matter for skipped macroblocks beyond the start
    // state of the skip flag's context, which is reckoned for 26 below.
    w.se(26 - m_picInitQp);
    if (m_deblockingControl)
        w.ue(1);           // no deblocking: the copies are exact
    while (!w.aligned())
        w.bit(1);          // CABAC alignment

    // The skip flag's context (P slices, tables 0, no skipped neighbour counted; m 23,
    // n 33) starts at QP 26 in state 70: 6 with "skipped" the more probable value.
    constexpr int kPreState = ((23 * 26) >> 4) + 33;
    static_assert(kPreState > 63, "skipped must be the more probable value");
    CabacWriter cabac(w, kPreState - 64);
    const int count = m_widthMbs * m_heightMbs;
    for (int mb = 0; mb < count; ++mb) {
        cabac.mostProbable();
        cabac.terminate(mb == count - 1 ? 1 : 0);
    }
    w.alignWithZeros();

    // Annex B with emulation prevention: no 00 00 0x (x ≤ 3) inside the unit.
    std::vector<uint8_t> unit = {0, 0, 0, 1, 0x01};   // not for reference, non-IDR slice
    int zeros = 0;
    for (uint8_t b : w.bytes()) {
        if (zeros >= 2 && b <= 3) {
            unit.push_back(3);
            zeros = 0;
        }
        unit.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return unit;
}

} // namespace capengine
