// H.264 access units that show the last picture again without an encoder: a P slice whose
// macroblocks are all skipped (each copies the one at its place in the reference picture),
// not used for reference, written for the stream of one libx264 encoder from its SPS and
// PPS. A run of identical frames then costs a few bytes and no encoding work, while the
// file keeps one frame a tick. Any thread; no state beyond the parameters read.
#pragma once

#include <cstdint>
#include <vector>

namespace capengine {

class RepeatedPicture
{
public:
    // Reads the SPS and PPS (Annex B, start codes) the encoder put in its extradata. False
    // when the stream is of a form this does not write for (picture order count of another
    // type, fields, CAVLC, slice groups): then no repeats are written.
    bool init(const uint8_t* headers, int size);

    // One access unit (Annex B) repeating the last reference picture, which is an IDR
    // picture `sinceIdr` frames earlier (1 for the frame right after it).
    std::vector<uint8_t> skipFrame(int sinceIdr) const;

private:
    int m_spsId = 0;
    int m_ppsId = 0;
    int m_log2MaxFrameNum = 4;
    int m_log2MaxPocLsb = 4;
    bool m_bottomFieldPocInPps = false;
    bool m_weightedPred = false;
    bool m_deblockingControl = false;
    bool m_redundantPicCnt = false;
    int m_picInitQp = 26;
    int m_chromaFormat = 1;
    int m_widthMbs = 0;
    int m_heightMbs = 0;
};

} // namespace capengine
