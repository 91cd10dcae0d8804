// Native side of org.lumora.host.HeadlessRunner: the game without a window,
// frames stepped by the Java thread that calls step(), which is the module's
// main thread. Touches and keys are delivered at once, between frames, as a
// phone app delivers them. One game per process (the engine is one).
#include <jni.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "JniHost.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/input/key_code.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "headless/headless_host.h"
#include "shell/GameApplication.h"

namespace {

struct Runner {
    std::unique_ptr<eng::HeadlessHost> headless;
    std::unique_ptr<GameApplication> app;
};
std::unique_ptr<Runner> gRunner;

// HeadlessRunner.onModuleLog(int level, String tag, String message).
JavaVM* gVm = nullptr;
jclass gRunnerClass = nullptr;
jmethodID gOnModuleLog = nullptr;

const char* levelName(eng::LogLevel level) {
    switch (level) {
        case eng::LogLevel::Debug: return "debug";
        case eng::LogLevel::Info: return "info";
        case eng::LogLevel::Warning: return "warning";
        case eng::LogLevel::Error: return "error";
    }
    return "?";
}

// Every message goes to stderr; warnings and errors also go to the Java side
// (where an app would hand them to its own logger), from threads the JVM
// knows only: a log line never attaches a thread.
void logToStderrAndJava(eng::LogLevel level, const char* tag, const std::string& message) {
    std::fprintf(stderr, "[%s] %s: %s\n", levelName(level), tag, message.c_str());
    if (level < eng::LogLevel::Warning || !gOnModuleLog) return;
    JNIEnv* env = nullptr;
    if (gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;
    if (env->ExceptionCheck()) return;  // a call is unwinding; the line is on stderr
    jstring jtag = env->NewStringUTF(tag);
    jstring jmessage = env->NewStringUTF(message.c_str());
    if (jtag && jmessage) env->CallStaticVoidMethod(gRunnerClass, gOnModuleLog, static_cast<jint>(level), jtag, jmessage);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (jtag) env->DeleteLocalRef(jtag);
    if (jmessage) env->DeleteLocalRef(jmessage);
}

bool running(const char* what) {
    if (gRunner) return true;
    ENG_WARN("jvm", "HeadlessRunner.%s before start(): ignored", what);
    return false;
}

void stepFrames(int frames) {
    if (frames > 0) gRunner->headless->advanceFrames(frames);
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_org_lumora_host_HeadlessRunner_nativeStart(JNIEnv* env, jclass clazz, jint width,
                                                                           jint height, jstring contentDir,
                                                                           jstring dataDir) {
    if (gRunner) {
        ENG_WARN("jvm", "HeadlessRunner.start(): the game is already running (one per process)");
        return JNI_FALSE;
    }
    if (width <= 0 || height <= 0) {
        ENG_WARN("jvm", "HeadlessRunner.start(): window %dx%d is not a size", width, height);
        return JNI_FALSE;
    }
    env->GetJavaVM(&gVm);
    gRunnerClass = static_cast<jclass>(env->NewGlobalRef(clazz));
    gOnModuleLog = env->GetStaticMethodID(clazz, "onModuleLog", "(ILjava/lang/String;Ljava/lang/String;)V");
    if (!gOnModuleLog) env->ExceptionClear();
    eng::setLogSink(logToStderrAndJava);

    const std::string content = javaString(env, contentDir);
    const std::string data = javaString(env, dataDir);
    if (!content.empty()) eng::FileUtils::addSearchPath(content);
    if (data.empty()) {
        eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    } else {
        eng::FileUtils::setWritablePath(data);
        eng::FileUtils::getWritablePath();  // makes the folder
        eng::KeyValueStore::setInstance(std::make_unique<eng::FileKeyValueStore>(data + "/store.txt"));
    }

    gRunner = std::make_unique<Runner>();
    eng::HeadlessConfig config;
    config.winSize = {static_cast<float>(width), static_cast<float>(height)};
    gRunner->headless = std::make_unique<eng::HeadlessHost>(config);
    gRunner->app.reset(GameApplication::createFromHost());
    gRunner->app->applicationDidFinishLaunching();
    return JNI_TRUE;
}

JNIEXPORT void JNICALL Java_org_lumora_host_HeadlessRunner_nativeStep(JNIEnv*, jclass, jint frames) {
    if (running("step")) stepFrames(frames);
}

// The frames run on a thread the JVM has never seen, as in an app whose
// render thread is native: its host calls attach it.
JNIEXPORT void JNICALL Java_org_lumora_host_HeadlessRunner_nativeStepOnNativeThread(JNIEnv*, jclass, jint frames) {
    if (!running("stepOnNativeThread")) return;
    std::thread([frames] { stepFrames(frames); }).join();
}

JNIEXPORT void JNICALL Java_org_lumora_host_HeadlessRunner_nativeTouch(JNIEnv*, jclass, jint phase, jfloat x,
                                                                       jfloat y) {
    if (!running("touch")) return;
    eng::HeadlessHost& h = *gRunner->headless;
    const eng::Vec2 p{x, y};
    switch (phase) {
        case 0: h.touchBegan(0, p); break;
        case 1: h.touchMoved(0, p); break;
        case 2: h.touchEnded(0, p); break;
        case 3: h.touchCancelled(0, p); break;
        default: ENG_WARN("jvm", "HeadlessRunner touch phase %d is not one of 0 to 3: ignored", phase);
    }
}

JNIEXPORT void JNICALL Java_org_lumora_host_HeadlessRunner_nativeKey(JNIEnv*, jclass, jint code, jboolean pressed) {
    if (running("key")) gRunner->headless->key(static_cast<eng::KeyCode>(code), pressed != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_org_lumora_host_HeadlessRunner_nativeLifecycle(JNIEnv*, jclass, jboolean foreground) {
    if (!running("lifecycle")) return;
    if (foreground)
        gRunner->app->applicationWillEnterForeground();
    else
        gRunner->app->applicationDidEnterBackground();
}

JNIEXPORT void JNICALL Java_org_lumora_host_HeadlessRunner_nativeStop(JNIEnv* env, jclass) {
    if (!gRunner) return;
    eng::Director::getInstance()->reset();
    gRunner.reset();
    eng::setLogSink(nullptr);
    gOnModuleLog = nullptr;
    env->DeleteGlobalRef(gRunnerClass);
    gRunnerClass = nullptr;
}

}  // extern "C"
