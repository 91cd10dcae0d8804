/*
 * Drives the browser's Web Audio graph from the engine's audio calls. The constructor builds the
 * shared page object, and the other script functions do nothing when it could not be built. A play
 * call makes a voice at once and looks its path up in a cache of decode promises; the sound begins
 * when that promise delivers a buffer. Stop, pause and resume act on the voice and may come before
 * the buffer does, so its flags decide what happens then.
 */
#include "web_audio.h"

#include <emscripten.h>

// The page side keeps one object, Module.lumoraAudio: the context, a gain
// for music and one for effects, decoded buffers by path, the music and the
// effects by id. A voice is { buffer, loop, rate, pan, gain, startedAt,
// offset, paused, source }; pausing remembers where it was.
// clang-format off
EM_JS(void, jsAudioOpen, (), {
    var Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) { console.warn("audio: this browser has no Web Audio; the game is silent"); return; }
    var ctx = new Ctx();
    var a = { ctx: ctx, buffers: new Map(), effects: new Map(), music: null,
              musicGain: ctx.createGain(), effectsGain: ctx.createGain() };
    a.musicGain.connect(ctx.destination);
    a.effectsGain.connect(ctx.destination);
    a.decode = function(path) {
        // The cache holds promises, not buffers, so a preload and a play that overlap share one
        // decode. A failure stays cached as null until the path is unloaded.
        var known = a.buffers.get(path);
        if (known) return known;
        var bytes;
        try { bytes = FS.readFile(path); } catch (e) { bytes = null; }
        // decodeAudioData detaches the buffer it is given, so it gets a copy cut to exactly this
        // file's bytes.
        var p = bytes ? a.ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength))
                      : Promise.reject(new Error("cannot be read"));
        p = p.catch(function(e) { console.warn("audio: \"" + path + "\" could not be decoded: " + e.message); return null; });
        a.buffers.set(path, p);
        return p;
    };
    a.start = function(v, out) {
        if (!v.buffer || v.source) return;
        var src = a.ctx.createBufferSource();
        src.buffer = v.buffer;
        src.loop = v.loop;
        src.playbackRate.value = v.rate;
        var node = src;
        if (v.gain !== 1) { var g = a.ctx.createGain(); g.gain.value = v.gain; node.connect(g); node = g; }
        if (v.pan !== 0 && a.ctx.createStereoPanner) { var p = a.ctx.createStereoPanner(); p.pan.value = v.pan; node.connect(p); node = p; }
        node.connect(out);
        // A loop's offset counts all its passes: a 60 s track paused at 150 s resumes at 30 s.
        var offset = v.offset % v.buffer.duration;
        src.onended = function() {
            // halt() clears v.source before it stops the node, so only a sound that ran out by
            // itself gets past this line and counts as ended.
            if (v.source !== src) return;
            v.source = null;
            if (!v.paused) { v.ended = true; if (v.forget) v.forget(); }
        };
        // Set back so that (now - startedAt) * rate gives the place in the sound: resumed at
        // offset 3 with rate 1.5 at time 10, startedAt is 8, and a pause at time 12 stores 6.
        v.startedAt = a.ctx.currentTime - offset / v.rate;
        v.source = src;
        src.start(0, offset);
    };
    a.halt = function(v) {
        if (!v.source) return;
        var src = v.source;
        v.source = null;
        try { src.stop(); } catch (e) {}
    };
    a.pause = function(v) {
        if (v.paused || v.ended) return;
        if (v.source) v.offset = (a.ctx.currentTime - v.startedAt) * v.rate;
        v.paused = true;
        a.halt(v);
    };
    a.resume = function(v, out) {
        if (!v.paused) return;
        v.paused = false;
        a.start(v, out);
    };
    a.voice = function(path, loop, rate, pan, gain, out) {
        var v = { buffer: null, loop: loop, rate: rate, pan: pan, gain: gain, offset: 0, paused: false, ended: false,
                  stopped: false, source: null };
        a.decode(path).then(function(buffer) {
            // stopped is final: the voice was stopped or replaced during the decode and must not
            // start late. A paused one only keeps the buffer, and resume() starts it.
            if (v.stopped) return;
            if (!buffer) { v.ended = true; return; }
            v.buffer = buffer;
            if (!v.paused) a.start(v, out);
        });
        return v;
    };
    Module.lumoraAudio = a;
});

EM_JS(void, jsAudioUnlock, (), {
    var a = Module.lumoraAudio;
    if (a && a.ctx.state !== "running") a.ctx.resume();
});

EM_JS(void, jsMusicPlay, (const char* path, int loop), {
    var a = Module.lumoraAudio;
    if (!a) return;
    if (a.music) { a.music.stopped = true; a.halt(a.music); }
    a.music = a.voice(UTF8ToString(path), !!loop, 1, 0, 1, a.musicGain);
});

EM_JS(void, jsMusicStop, (), {
    var a = Module.lumoraAudio;
    if (!a || !a.music) return;
    a.music.stopped = true;
    a.halt(a.music);
    a.music = null;
});

EM_JS(void, jsMusicPause, (int pause), {
    var a = Module.lumoraAudio;
    if (!a || !a.music) return;
    if (pause) a.pause(a.music); else a.resume(a.music, a.musicGain);
});

// Also 1 while the track is still being decoded; a failed decode sets ended and gives 0.
EM_JS(int, jsMusicPlaying, (), {
    var a = Module.lumoraAudio;
    return a && a.music && !a.music.paused && !a.music.ended ? 1 : 0;
});

EM_JS(void, jsVolume, (int music, float volume), {
    var a = Module.lumoraAudio;
    if (a) (music ? a.musicGain : a.effectsGain).gain.value = volume;
});

EM_JS(void, jsEffectPlay, (unsigned id, const char* path, int loop, float pitch, float pan, float gain), {
    var a = Module.lumoraAudio;
    if (!a) return;
    var v = a.voice(UTF8ToString(path), !!loop, pitch, pan, gain, a.effectsGain);
    a.effects.set(id, v);
    // One-shot effects leave the table when they end.
    v.forget = function() { if (a.effects.get(id) === v) a.effects.delete(id); };
});

// op: 0 stop, 1 pause, 2 resume. id 0: every effect.
EM_JS(void, jsEffectControl, (unsigned id, int op), {
    var a = Module.lumoraAudio;
    if (!a) return;
    var each = function(v, key) {
        // Map.forEach allows deleting the current entry, so id 0 can empty the table as it goes.
        // The flag stops a voice whose decode is pending.
        if (op === 0) { v.stopped = true; a.halt(v); a.effects.delete(key); }
        else if (op === 1) a.pause(v);
        else a.resume(v, a.effectsGain);
    };
    if (id === 0) { a.effects.forEach(each); return; }
    var v = a.effects.get(id);
    if (v) each(v, id);
});

EM_JS(void, jsPreload, (const char* path), {
    var a = Module.lumoraAudio;
    if (a) a.decode(UTF8ToString(path));
});

// Drops only the cached decode; a voice that has its buffer plays on, and the next use of the path
// reads the file again.
EM_JS(void, jsUnload, (const char* path), {
    var a = Module.lumoraAudio;
    if (a) a.buffers.delete(UTF8ToString(path));
});
// clang-format on

WebAudioBackend::WebAudioBackend() { jsAudioOpen(); }

WebAudioBackend::~WebAudioBackend() {
    jsMusicStop();
    jsEffectControl(0, 0);
}

void WebAudioBackend::unlock() { jsAudioUnlock(); }

// The path pointer need only live for the call: the script copies it to a string before the decode
// begins.
void WebAudioBackend::playMusic(const eng::SoundFile& file, bool loop) { jsMusicPlay(file.path.c_str(), loop); }
void WebAudioBackend::stopMusic() { jsMusicStop(); }
void WebAudioBackend::pauseMusic() { jsMusicPause(1); }
void WebAudioBackend::resumeMusic() { jsMusicPause(0); }
bool WebAudioBackend::isMusicPlaying() const { return jsMusicPlaying() != 0; }
void WebAudioBackend::setMusicVolume(float volume) { jsVolume(1, volume); }

void WebAudioBackend::playEffect(eng::EffectId id, const eng::SoundFile& file, bool loop, float pitch, float pan,
                                 float gain) {
    jsEffectPlay(id, file.path.c_str(), loop, pitch, pan, gain);
}
void WebAudioBackend::stopEffect(eng::EffectId id) {
    // Id 0 means every effect to jsEffectControl, so a zero id must not reach it from here.
    if (id) jsEffectControl(id, 0);
}
void WebAudioBackend::pauseEffect(eng::EffectId id) {
    if (id) jsEffectControl(id, 1);
}
void WebAudioBackend::resumeEffect(eng::EffectId id) {
    if (id) jsEffectControl(id, 2);
}
void WebAudioBackend::stopAllEffects() { jsEffectControl(0, 0); }
void WebAudioBackend::pauseAllEffects() { jsEffectControl(0, 1); }
void WebAudioBackend::resumeAllEffects() { jsEffectControl(0, 2); }
void WebAudioBackend::setEffectsVolume(float volume) { jsVolume(0, volume); }

void WebAudioBackend::preloadMusic(const eng::SoundFile& file) { jsPreload(file.path.c_str()); }
void WebAudioBackend::preloadEffect(const eng::SoundFile& file) { jsPreload(file.path.c_str()); }
void WebAudioBackend::unloadEffect(const eng::SoundFile& file) { jsUnload(file.path.c_str()); }
