/*
 * Keeps the key-value file in a folder backed by IndexedDB: mounting loads the saved files into
 * memory and then lets the game start, and a flush copies changes back.
 */
#include "web_store.h"

#include <emscripten.h>

#include <string>

// clang-format off
EM_JS(void, jsMountSaved, (const char* folder), {
    var dir = UTF8ToString(folder);
    var done = function() { Module._web_saved_ready(); };
    try { FS.mkdir(dir); FS.mount(IDBFS, {}, dir); }
    catch (e) { console.warn("store: no browser storage (" + e.message + "); values last until the page closes"); done(); return; }
    FS.syncfs(true, function(e) {
        if (e) console.warn("store: browser storage could not be read (" + e + "); starting without saved values");
        done();
    });
});

// Returns at once while the write runs on. Calls made during a write only set a flag, so three of
// them cause one further write, which picks up the latest files.
EM_JS(void, jsPersistSaved, (), {
    if (Module.lumoraSyncing) { Module.lumoraSyncAgain = true; return; }
    Module.lumoraSyncing = true;
    var run = function() {
        FS.syncfs(false, function(e) {
            if (e) console.warn("store: browser storage could not be written (" + e + ")");
            if (Module.lumoraSyncAgain) { Module.lumoraSyncAgain = false; run(); return; }
            Module.lumoraSyncing = false;
        });
    };
    run();
});
// clang-format on

WebKeyValueStore::WebKeyValueStore() : FileKeyValueStore(std::string(kFolder) + "/store.txt") {}

bool WebKeyValueStore::flush() {
    // Read before the base flush, which may clear it; an unchanged store starts no browser write.
    const bool wasDirty = isDirty();
    const bool ok = FileKeyValueStore::flush();
    if (ok && wasDirty) jsPersistSaved();
    return ok;
}

void webMountSavedFolder() { jsMountSaved(WebKeyValueStore::kFolder); }
