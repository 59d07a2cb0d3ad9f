// Small media files written by the tests themselves with the FFmpeg libraries: videos with
// or without sound, audio-only files and animated GIFs with chosen frame delays.
#pragma once

#include <QString>

#include <vector>

struct MediaSpec
{
    const char* muxer = "mp4";          // FFmpeg muxer name
    const char* videoEncoder = nullptr; // nullptr: no picture
    int width = 64;
    int height = 48;
    int fps = 10;
    int frames = 0;
    const char* audioEncoder = nullptr; // nullptr: no sound
    int sampleRate = 48000;
    double audioSeconds = 0;
    double silentLead = 0;              // seconds of silence before loud noise; 0: a plain tone
};

// Writes the file; false with the reason in error.
bool writeMediaFile(const QString& path, const MediaSpec& spec, QString* error);

// An animated GIF of width x height with one frame per delay (centiseconds).
bool writeGifFile(const QString& path, int width, int height, const std::vector<int>& delaysCs, QString* error);
