// The module as a library a JVM loads (System.loadLibrary("lumora")).
//
// Loading installs the JNI host for the contract's calls out. The three
// entry points the host calls in are the game's own exported functions
// (bridge/NativeEntryPoints.h): they carry the JNI names already, and their
// parameter types are JNI's, checked below.
#include <jni.h>

#include <cstdint>
#include <memory>
#include <type_traits>

#include "JniHost.h"
#include "bridge/HostBridge.h"
#include "bridge/HostContract.h"
#include "bridge/NativeEntryPoints.h"
#include "engine/core/log.h"

static_assert(std::is_same_v<jboolean, uint8_t>, "the reward entry point takes its boolean as one unsigned byte");
static_assert(std::is_same_v<jint, int32_t>, "the entry points take Java ints as 32-bit integers");
static_assert(sizeof(JNIEnv*) == sizeof(void*) && std::is_pointer_v<jclass>,
              "the entry points take the environment and the class as plain pointers");
static_assert(std::is_same_v<decltype(&Java_org_lumora_game_LumoraActivity_cacheRewardDone),
                             void (*)(void*, void*, jboolean, jint)>);
static_assert(std::is_same_v<decltype(&Java_org_lumora_game_RecordThread_audioValue), void (*)(void*, void*, jint)>);
static_assert(std::is_same_v<decltype(&Java_org_lumora_game_ADBannerManager_callback), void (*)(void*, void*)>);

namespace {
std::unique_ptr<JniHost> gHost;
}

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    gHost = std::make_unique<JniHost>(vm);
    // Resolved here, with the loader of the code that loads the library.
    gHost->resolveClass(env, kHostActivityClass);
    HostBridge::setHost(gHost.get());
    return JNI_VERSION_1_6;
}

extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {
    if (HostBridge::getHost() == gHost.get()) HostBridge::setHost(nullptr);
    gHost.reset();
}
