// Ids of the five global hotkeys, carried by SignalsTransfer::hotKeyPressed.
// Stored nowhere as numbers, but the main window's actions depend on them:
// append only.
#pragma once

enum RP_HotKey {
    HK_PauseOrResume = 0,
    HK_StartOrStop = 1,
    HK_Snapshot = 2,
    HK_WebCam = 3,
    HK_Float = 4,
};
