// The saved values in the page: the engine's file store on a folder that
// the browser keeps in IndexedDB. Loading, damage (a copy beside it, then
// the last good copy) and the file format are the file store's; this only
// writes the folder back to the browser after each flush.
#pragma once

#include "engine/storage/key_value_store.h"

class WebKeyValueStore : public eng::FileKeyValueStore {
public:
    // The folder the browser keeps, mounted and read back before the game
    // starts (webMountSavedFolder).
    static constexpr const char* kFolder = "/saved";

    WebKeyValueStore();
    bool flush() override;
};

// Mounts kFolder and fills it from the browser's storage; the page calls
// the exported web_saved_ready() once it is filled (or empty, when the
// browser keeps nothing).
void webMountSavedFolder();
