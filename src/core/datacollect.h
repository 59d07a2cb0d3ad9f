// In-memory usage counters of recordings, kept for the running process only.
// Main thread.
#pragma once

class DataCollect
{
public:
    // The one instance, created with every counter at 0 on first use;
    // release() deletes it.
    static DataCollect* instanse();
    static void release();

    void incFullScreenCnt() { ++m_fullScreen; }
    void incCustomCnt() { ++m_custom; }
    void incContinueCnt() { ++m_continue; }
    void incMouseCnt() { ++m_mouse; }
    void incDurationCnt() { ++m_duration; }
    void incWebcamCnt() { ++m_webcam; }

    int fullScreenCnt() const { return m_fullScreen; }
    int customCnt() const { return m_custom; }
    int continueCnt() const { return m_continue; }
    int mouseCnt() const { return m_mouse; }
    int durationCnt() const { return m_duration; }
    int webcamCnt() const { return m_webcam; }

private:
    DataCollect() = default;

    static DataCollect* s_instance;

    int m_fullScreen = 0;
    int m_custom = 0;
    int m_continue = 0;
    int m_mouse = 0;
    int m_duration = 0;
    int m_webcam = 0;
};
