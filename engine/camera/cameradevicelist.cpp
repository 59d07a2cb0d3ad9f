/*
 * Finds cameras by opening the video nodes of a folder and asking the driver behind each one, then
 * keeps the result as a list that is replaced whole. refresh() scans before it takes the mutex, so
 * slow device calls do not hold up readers, and it returns whether the new list differs from the
 * old. sources() and find() hand out copies made under the lock, so a caller's entry stays usable
 * after a later refresh. Switching the test camera only sets a flag; the list follows at the next
 * refresh().
 */
#include "engine/camera/cameradevicelist.h"

#include <linux/videodev2.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace capengine {

namespace {

// A capture device answers VIDIOC_QUERYCAP with the capture capability for this node
// (metadata and output nodes of the same camera are left out).
bool queryCapture(const std::string& path, std::string* card)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    v4l2_capability cap{};
    const bool ok = ::ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0;
    ::close(fd);
    if (!ok)
        return false;
    // capabilities describes the whole device and device_caps just this node. Where the driver
    // fills device_caps it must be used, or a camera's metadata node would pass as a capture node.
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
        return false;
    *card = std::string(reinterpret_cast<const char*>(cap.card),
                        strnlen(reinterpret_cast<const char*>(cap.card), sizeof(cap.card)));
    // A driver that gives no name still yields an entry the user can pick.
    if (card->empty())
        *card = path;
    return true;
}

// Order counts: the same cameras in another order are a change. format and url are left out
// because a scanned entry's url equals its uid.
bool sameList(const std::vector<CameraSource>& a, const std::vector<CameraSource>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].uid != b[i].uid || a[i].name != b[i].name)
            return false;
    return true;
}

} // namespace

std::vector<CameraSource> CameraDeviceList::scanV4L2(const std::string& folder)
{
    std::vector<std::pair<int, std::string>> nodes;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strncmp(name, "video", 5) != 0)
                continue;
            char* end = nullptr;
            const long number = std::strtol(name + 5, &end, 10);
            // The number must run to the end of the name: "video10" gives 10, while "video" and
            // "video1a" are skipped.
            if (end == name + 5 || *end != '\0')
                continue;
            nodes.emplace_back(int(number), folder + "/" + name);
        }
        ::closedir(dir);
    }
    // Sorts by number, so video2 comes before video10; readdir() promises no order.
    std::sort(nodes.begin(), nodes.end());

    std::vector<CameraSource> result;
    std::map<std::string, int> seen;
    for (const auto& node : nodes) {
        std::string card;
        if (!queryCapture(node.second, &card))
            continue;
        // Two cameras of one model share a name; the bridge picks cameras by name, so
        // the second one gets a number.
        const int n = ++seen[card];
        // Three cameras called "Cam" become "Cam", "Cam (2)" and "Cam (3)", in node order.
        CameraSource source;
        source.name = n == 1 ? card : card + " (" + std::to_string(n) + ")";
        source.uid = node.second;
        source.format = "video4linux2";
        source.url = node.second;
        result.push_back(source);
    }
    return result;
}

CameraSource CameraDeviceList::testCamera()
{
    CameraSource source;
    source.name = kTestCameraName;
    source.uid = kTestCameraUid;
    source.format = "lavfi";
    // testsrc2 draws a moving pattern and a running time; realtime paces it like a camera.
    source.url = "testsrc2=size=" + std::to_string(kTestCameraWidth) + "x" + std::to_string(kTestCameraHeight)
                 + ":rate=30,realtime";
    return source;
}

bool CameraDeviceList::refresh()
{
    std::vector<CameraSource> fresh = scanV4L2();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_testCamera)
        fresh.push_back(testCamera());
    // Compared before the move below, which overwrites the old list.
    const bool changed = !sameList(fresh, m_sources);
    m_sources = std::move(fresh);
    return changed;
}

std::vector<CameraSource> CameraDeviceList::sources() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sources;
}

bool CameraDeviceList::find(const std::string& uid, CameraSource* out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const CameraSource& source : m_sources) {
        if (source.uid == uid) {
            *out = source;
            return true;
        }
    }
    return false;
}

void CameraDeviceList::setTestCameraEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_testCamera = enabled;
}

bool CameraDeviceList::testCameraEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_testCamera;
}

} // namespace capengine
