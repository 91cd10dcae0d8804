#include "web_devices.h"

#include <emscripten.h>

#include <cstdio>
#include <ctime>

#include "bridge/NativeEntryPoints.h"
#include "engine/core/log.h"

// clang-format off
// Asks for the microphone; samples its loudness ten times a second into
// _web_mic_sample, or calls _web_mic_refused.
EM_JS(int, jsMicrophoneStart, (), {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia || !Module.lumoraAudio) return 0;
    var a = Module.lumoraAudio;
    var mic = { stopped: false, timer: 0, stream: null };
    Module.lumoraMic = mic;
    navigator.mediaDevices.getUserMedia({ audio: true }).then(function(stream) {
        if (mic.stopped) { stream.getTracks().forEach(function(t) { t.stop(); }); return; }
        mic.stream = stream;
        var analyser = a.ctx.createAnalyser();
        analyser.fftSize = 1024;
        a.ctx.createMediaStreamSource(stream).connect(analyser);
        var samples = new Float32Array(analyser.fftSize);
        mic.timer = setInterval(function() {
            analyser.getFloatTimeDomainData(samples);
            var sum = 0;
            for (var i = 0; i < samples.length; ++i) sum += samples[i] * samples[i];
            Module._web_mic_sample(Math.sqrt(sum / samples.length));
        }, 100);
    }, function(e) {
        console.warn("microphone: " + e.message + "; hold B or the space bar to blow");
        if (!mic.stopped) Module._web_mic_refused();
    });
    return 1;
});

EM_JS(void, jsMicrophoneStop, (), {
    var mic = Module.lumoraMic;
    if (!mic) return;
    mic.stopped = true;
    clearInterval(mic.timer);
    if (mic.stream) mic.stream.getTracks().forEach(function(t) { t.stop(); });
    Module.lumoraMic = null;
});

// The file at `path` in the virtual file system becomes a download.
EM_JS(void, jsDownload, (const char* path), {
    var name = UTF8ToString(path);
    var bytes;
    try { bytes = FS.readFile(name); } catch (e) { console.warn("photo: " + name + " was not written"); return; }
    var url = URL.createObjectURL(new Blob([bytes], { type: "image/png" }));
    var link = document.createElement("a");
    link.href = url;
    link.download = name.substring(name.lastIndexOf("/") + 1);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
});
// clang-format on

namespace {
constexpr const char* kPictureFolder = "/pictures";
}

bool WebPhoneDevices::startMicrophone() {
    if (refused_) return false;
    listening_ = jsMicrophoneStart() != 0;
    return listening_;
}

void WebPhoneDevices::stopMicrophone() {
    listening_ = false;
    jsMicrophoneStop();
}

void WebPhoneDevices::setBlowKey(bool held) {
    blowKey_ = held;
    // The stand-in reads the key only when it has no microphone; after a
    // refusal it still thinks it has one, so the key reports here.
    if (listening_ && refused_)
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, held ? PhoneStandIn::kBlowLevel : 0);
}

void WebPhoneDevices::microphoneSample(double rms) {
    if (listening_ && !refused_)
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, PhoneStandIn::levelForLoudness(rms));
}

void WebPhoneDevices::microphoneRefused() { refused_ = true; }

std::string WebPhoneDevices::newPicturePath() {
    EM_ASM({ try { FS.mkdir(UTF8ToString($0)); } catch (e) {} }, kPictureFolder);
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", std::localtime(&now));
    char path[96];
    std::snprintf(path, sizeof path, "%s/lumora_%s_%d.png", kPictureFolder, stamp, ++pictures_);
    return path;
}

std::string WebPhoneDevices::pictureHandedOver(const std::string& method, const std::string& path) {
    // The page cannot reach a gallery or a mail program: every way out is a
    // download of the picture.
    if (path.empty()) return {};
    jsDownload(path.c_str());
    return "Downloaded as " + path.substr(path.rfind('/') + 1);
}
