// The process-wide model of what a recording is made with, backed by the application
// parameters, plus the memory-only choices of the current recording and four flags
// that windows read and write. GUI thread; the save worker may read the flags and the
// memory-only values of a finished recording, and the flags may be read anywhere.
#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTime>

#include <atomic>

// The enumerations below are stored in the settings and handed to the capture engine:
// their values are append-only, a value once written never changes meaning.

// Containers and picture formats.
enum RP_Format {
    RP_FMT_MP4 = 0,
    RP_FMT_MOV = 1,
    RP_FMT_M4V = 2,
    RP_FMT_GIF = 3,
    RP_FMT_M4A = 4,
    RP_FMT_CAF = 5,
    RP_FMT_MP3 = 6,
    RP_FMT_OGG = 7,
    RP_FMT_OPUS = 8,
    RP_FMT_FLAC = 9,
    RP_FMT_WMA = 10,
    RP_FMT_PNG = 11,
    RP_FMT_JPG = 12,
    RP_FMT_BMP = 13,
    RP_FMT_TIFF = 14,
    RP_FMT_JPG2 = 15,          // a second JPEG code, handed to the engine as its own image type
    RP_FMT_VIDEO_DEFAULT = 16, // the video default when MOV has no codecs; written as MP4
};

enum RP_CodecType {
    RP_CODEC_H264 = 1,
    RP_CODEC_HEVC = 2,
    RP_CODEC_PRORES422 = 3,
    RP_CODEC_PRORES4444 = 4,
    RP_CODEC_GIF = 5,
};

enum RP_CodecQuality {
    RP_QUALITY_DEFAULT = 0,    // accepted as stored; the engine takes it as middle
    RP_QUALITY_LOWEST = 1,
    RP_QUALITY_LOW = 2,
    RP_QUALITY_MIDDLE = 3,
    RP_QUALITY_HIGH = 4,
    RP_QUALITY_HIGHEST = 5,
    RP_QUALITY_LOSSLESS = 6,
};

enum RP_MouseClick {
    RP_CLICK_NONE = 0,
    RP_CLICK_STATUS = 1,
    RP_CLICK_BLINK = 2,
};

// Corner of the webcam overlay.
enum RP_DefalutPos {
    RP_POS_TOP_LEFT = 0,
    RP_POS_TOP_RIGHT = 1,
    RP_POS_CENTER = 2,
    RP_POS_BOTTOM_LEFT = 3,
    RP_POS_BOTTOM_RIGHT = 4,
};

// What follows a timed or scheduled recording (the same numbers as the timer panel's
// choices and the scheduled task's end action).
enum RecStopEvent {
    REC_STOP_NOTHING = 0,
    REC_STOP_SHUTDOWN = 1,
    REC_STOP_SLEEP = 2,
    REC_STOP_EXIT = 3,
};

// Window recording mode (the same numbers as the engine's WindowListOption).
enum WindowModle {
    WINDOW_MODLE_ONE = 1,
    WINDOW_MODLE_EXCLUDE_CHOSEN = 2,
    WINDOW_MODLE_ONLY_CHOSEN = 3,
};

// The camera's resolution preset, 0 to 10. Only kept here; the camera bridge gives the
// values their meaning.
enum CameraResolution {
    CAMERA_RESOLUTION_FIRST = 0,
    CAMERA_RESOLUTION_LAST = 10,
};

class RecordParameter
{
public:
    // Created on first use from the settings store; release() deletes it, and the next
    // instance() reads the store again.
    static RecordParameter* instance();
    static void release();

    // ---- Cached settings: the setter stores the value and writes its key.
    void setVideoOpt(int fps, RP_CodecType codec, RP_CodecQuality quality);
    void getVideoOpt(QRect& rect, int& fps, RP_CodecType& codec, RP_CodecQuality& quality) const;
    int getVideoFrameRate() const;
    RP_CodecType getVideoCodecType() const;
    RP_CodecQuality getVideoQuality() const;

    void setAudioQuality(RP_CodecQuality quality);
    RP_CodecQuality getAudioQuality() const;
    // Memory only; the quality is not written.
    void setAudioOpt(RP_CodecType codec, RP_CodecQuality quality, int channels);
    void getAudioOpt(RP_CodecType& codec, RP_CodecQuality& quality, int& channels) const;

    void setMouseRecorder(bool enable);
    bool isMouseEnable() const;
    void setMouseShow(bool show);
    bool isMouseAlwaysShow() const;
    void setMouseClick(RP_MouseClick click);
    RP_MouseClick getMouseclick() const;
    void setMouseColor(QColor clickColour, QColor normalColour);
    QColor getMouseClickColor() const;
    QColor getMouseNormalColor() const;
    void getMouseOpt(bool& cursor, bool& indicator, RP_MouseClick& click, QColor& clickColour,
                     QColor& normalColour) const;

    void setUsedVideoFmt(RP_Format format);
    RP_Format usedVideoFmt() const;
    void setUsedAudioFmt(RP_Format format);
    RP_Format usedAudioFmt() const;
    void setUsedImgFmt(RP_Format format);
    RP_Format usedImgFmt() const;

    void setTimerEnable(bool enable);
    bool timerEnable() const;
    void setTimerDuration(QTime duration);
    QTime timerDuration() const;
    void setTimerStopEvent(RecStopEvent event);
    RecStopEvent timerStopEvent() const;
    void setTimerRepeat(bool repeat);
    bool TimerRepeat() const;

    void setRetinaMode(int mode);
    int getRetinaMode() const;            // always 0
    bool isRetinaAndHalfSizeMode() const; // always false

    // Read from "CameraDefaultPos" at creation; the setter changes it for this run only.
    void setCameraDefaultPos(RP_DefalutPos pos);
    RP_DefalutPos getCameraDefaultPos() const;

    // ---- Settings read from the store on every call.
    bool getVideoEnable() const;
    void setVideoEnable(bool enable);
    WindowModle getWindowModle() const;
    void setWindowModle(WindowModle mode);
    // The video and the audio recorder keep their own sound switches; chooseVideoContent
    // selects which pair these four use.
    bool getMicEnable() const;
    void setMicEnable(bool enable);
    bool getSysAudioEnable() const;
    void setSysAudioEnable(bool enable);
    bool getCamerastream() const;
    void setCamerastream(bool enable);
    bool getAroundMouseCtrl() const;
    void setAroundMouseCtrl(bool enable);
    bool getMoveRegion() const;
    void setMoveRegion(bool enable);
    bool isBeep() const;
    void setBeep(bool enable);
    bool isExcludeFloatBar() const;
    void setExcludeFloatBar(bool enable);
    bool isAutoSave() const;
    void setAutoSave(bool enable);
    bool isCountDown() const;
    void setCountDown(bool enable);
    bool isShowBoundary() const;
    void setShowBoundary(bool enable);
    bool isHideFloat() const;
    void setHideFloat(bool enable);
    bool isHideDesktop() const;
    void setHideDesktop(bool enable);
    bool isHideTaskbar() const;
    void setHideTaskbar(bool enable);
    bool isHideMainWhenScreenshot() const;
    void setHideMainWhenScreenshot(bool enable);
    bool isMini() const;
    void setMini(bool enable);
    bool isCloseWhenClose() const;
    void setCloseWhenClose(bool enable);
    bool isFollowTheme() const;
    void setFollowTheme(bool enable);

    // ---- Memory-only values of the current recording.
    void setVideoRect(QRect rect);
    QRect getVideoRect() const;
    // Recomputes the ratio from the current region, then stores the switch.
    void setKeepRatio(bool keep);
    bool iskeepRatio() const;
    double getRatio() const;
    void setWindowRecord(bool window);
    bool isWindowRecord() const;
    void setWindowList(QList<int> ids);
    QList<int> getWindowList() const;
    void setAudioOnly(bool audioOnly);
    bool isAudioOnly() const;
    void setOnlyRecordCamera(bool only);
    bool isOnlyRecordCamera() const;
    void setCameraIndex(int index);
    int getCameraIndex() const;
    void setCameraResolution(CameraResolution resolution);
    CameraResolution getCameraResolution() const;
    void setAroundMouse(bool around);
    bool isAroundMouse() const;
    void setFollowMouse(bool follow);
    bool isFollowMouse() const;
    void setAroundMouseSize(QSize size);
    QSize getAroundMouseSize() const;
    void setUseDisplayName(QString name);
    // The first display whose name equals the stored one exactly; 0 when none does.
    int getUseDisplayIndex() const;
    // true: the video recorder's sound switches are in use; false: the audio recorder's.
    void chooseVideoContent(bool video);

    // ---- Derived answers.
    // True when the recording timer is on and its length has been reached.
    bool needStopRecord(qint64 elapsedSeconds) const;
    // A width x height region centred on around, shifted (never resized) into the
    // selected display's rectangle (0, 0, W - 1, H - 1); a region larger than the
    // display ends at its top-left corner.
    QRect fixVideoRect(int width, int height, QRect around) const;

    // ---- Flags of the current recording; windows read and write them directly.
    std::atomic<bool> m_bRecording{ false };
    std::atomic<bool> m_bCtlBarHidden{ false };
    std::atomic<bool> m_bPreviewing{ false };
    std::atomic<bool> m_bPaused{ false };

private:
    RecordParameter();
    ~RecordParameter();
    RecordParameter(const RecordParameter&) = delete;
    RecordParameter& operator=(const RecordParameter&) = delete;

    void updateRatio();

    QRect m_videoRect{ QPoint(0, 0), QPoint(-1, -1) };
    int m_frameRate = 0;
    RP_CodecType m_videoCodec = RP_CODEC_H264;
    RP_CodecQuality m_videoQuality = RP_QUALITY_DEFAULT;
    bool m_keepRatio = false;
    double m_ratio = 1.0;
    bool m_windowRecord = false;
    QList<int> m_windowList;
    RP_CodecType m_audioCodec = RP_CODEC_H264;
    RP_CodecQuality m_audioQuality = RP_QUALITY_DEFAULT;
    int m_audioChannels = 0;
    bool m_mouseEnable = false;
    bool m_mouseAlwaysShow = false;
    RP_MouseClick m_mouseClick = RP_CLICK_NONE;
    QColor m_mouseClickColor;
    QColor m_mouseNormalColor;
    RP_DefalutPos m_cameraDefaultPos = RP_POS_CENTER;
    int m_cameraIndex = 0;
    CameraResolution m_cameraResolution = CAMERA_RESOLUTION_FIRST;
    bool m_onlyRecordCamera = false;
    bool m_timerEnable = false;
    QTime m_timerDuration;
    RecStopEvent m_timerStopEvent = REC_STOP_NOTHING;
    bool m_timerRepeat = false;
    bool m_audioOnly = false;
    RP_Format m_usedVideoFmt = RP_FMT_MP4;
    RP_Format m_usedAudioFmt = RP_FMT_MP4;
    RP_Format m_usedImgFmt = RP_FMT_MP4;
    QString m_useDisplayName;
    bool m_videoContent = true;
    int m_retinaMode = 0;
    bool m_aroundMouse = false;
    bool m_followMouse = false;
    QSize m_aroundMouseSize{ 0, 0 };
};
