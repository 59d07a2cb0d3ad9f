// The recording whose temporary file is neither saved nor discarded yet: its kind and
// path, kept as an application parameter (written to disk at once) from the moment it
// starts until its preview-and-trim dialog ends. A recording left by a crash or a kill
// is found here at the next start and offered for saving; nothing else says what to
// offer ("outputVideo" stays stale after a sound-only recording). Any thread (the
// settings store is thread-safe); the recording windows call it on the main thread.
#pragma once

#include <QString>

class UnsavedRecording
{
public:
    // Stored under "UnsavedRecording/Kind": append-only, a value never changes meaning.
    enum Kind {
        None = 0,
        Screen = 1,   // a screen recording (with or without sound): a video file at the path
        Audio = 2,    // sound alone: the engine's own files, the path only names the recording
        Webcam = 3,   // the webcam recorder's video file at the path
    };

    static void mark(Kind kind, const QString& path);
    static void clear();
    static Kind kind();
    static QString path();

    // The file a screen or webcam marker names, when it is one the recorders write: a
    // regular file, not a link, directly in the temporary folder, under a name the
    // engine is given for that kind. Empty otherwise: a marker edited or left by
    // anything else never makes a user's own file move into the output folder.
    static QString recordingFile();
    // Where the webcam recorder writes.
    static QString webcamFile();
};
