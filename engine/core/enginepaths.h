// Folders the engine keeps its own files in. Any thread.
#pragma once

#include <QString>

namespace capengine {

// The application's local data folder + "/EngineAudio", where the current audio
// recording lives (not the recorder's temporary root, which the application empties).
// Created when missing; empty (and logged) when it cannot be created.
QString engineDataFolder();

} // namespace capengine
