// The figures of a benchmark run and the report that compares the engine's recorder with
// the FFmpeg command line against the goals: a line per round, then the medians over the
// rounds in one table. Plain data; one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What was measured for one recorder.
struct RecorderFigures
{
    std::string name;
    bool ran = false;            // the recording ran and left a readable file
    std::string failure;         // why not, when it did not
    double cpuSeconds = 0;       // user + system of the recording process (wait4)
    long peakKilobytes = 0;      // its peak resident memory (wait4 ru_maxrss)
    double startMs = -1;         // call → first frame
    double stopMs = -1;          // stop asked → file complete
    double recordedSeconds = 0;  // first frame (or Start) → stop asked
    int64_t expectedFrames = 0;
    int64_t fileFrames = -1;     // ffprobe -count_frames
    int64_t newPictures = -1;    // of them, pictures read from the screen (not repeats for late ticks)
    double fileSeconds = 0;
    int64_t fileBytes = 0;
    std::string codec;
    int width = 0, height = 0;
    std::string detail;          // recorder-specific notes, one line each
    double contentCpuSeconds = -1;   // the moving content meanwhile (not counted)
    double xserverCpuSeconds = -1;   // the X server meanwhile (not counted)
};

// One round: each recorder once, one after the other.
struct BenchRound
{
    bool engineFirst = true;
    RecorderFigures engine;
    RecorderFigures ffmpeg;
};

class BenchReport
{
public:
    // cpuRatioGoal: the engine's CPU time the content allows, × the command line's.
    // load: busy loops beside the recorders (0: none); with some, the engine's frames are
    // held to the command line's.
    BenchReport(double seconds, int fps, int quality, const std::string& preset, int crf,
                double cpuRatioGoal, int load = 0);

    // Prints one line with the round's main figures.
    static void printRound(int number, const BenchRound& round);
    // Prints the table of the medians over the rounds, the goals with PASS or MISS, and
    // the details of the last round.
    void print(const std::vector<BenchRound>& rounds) const;

private:
    double m_seconds;
    int m_fps;
    int m_quality;
    std::string m_preset;
    int m_crf;
    double m_cpuRatioGoal;
    int m_load;
};
