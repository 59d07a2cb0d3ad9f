// The cameras of the machine: V4L2 capture devices found under /dev (video*), and, only
// when the test set-up switched it on, the synthetic test camera. Each entry says how
// the shared reader opens it. Any thread (the list is rebuilt under a lock).
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace capengine {

struct CameraSource
{
    std::string name;     // shown to the user; made unique within the list
    std::string uid;      // the V4L2 device path, or kTestCameraUid
    std::string format;   // FFmpeg input format: "video4linux2" or "lavfi"
    std::string url;      // what that format opens
};

class CameraDeviceList
{
public:
    static constexpr const char* kTestCameraUid = "ov-test-camera";
    static constexpr const char* kTestCameraName = "Test Camera";
    static constexpr int kTestCameraWidth = 640;
    static constexpr int kTestCameraHeight = 480;

    // Rebuilds the list; true when it differs from the previous one.
    bool refresh();
    std::vector<CameraSource> sources() const;
    bool find(const std::string& uid, CameraSource* out) const;

    // The synthetic camera (a moving test pattern with a running clock) joins the list
    // at its end while switched on.
    void setTestCameraEnabled(bool enabled);
    bool testCameraEnabled() const;

    // The V4L2 capture devices in /dev, in device-number order.
    static std::vector<CameraSource> scanV4L2(const std::string& folder = "/dev");
    static CameraSource testCamera();

private:
    mutable std::mutex m_mutex;
    std::vector<CameraSource> m_sources;
    bool m_testCamera = false;
};

} // namespace capengine
