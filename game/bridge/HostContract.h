// The contract between the game module and the app that hosts it.
//
// The module reaches the host only by calling static methods of host classes,
// named by class path, method name and type signature (the phone app's own
// calling convention). Every host (the recording test host, the desktop
// stand-in, later the browser and the Java hosts) implements HostContract.
// The other direction is the three native entry points in
// NativeEntryPoints.h.
//
// Calls out are made on the main thread only.
#pragma once

#include <string>

// Class paths of the host classes that declare the methods and entry points.
inline constexpr const char* kHostActivityClass = "org/lumora/game/LumoraActivity";
inline constexpr const char* kHostBannerClass = "org/lumora/game/ADBannerManager";
inline constexpr const char* kHostRecordClass = "org/lumora/game/RecordThread";

// One static host method: where it lives, its name, its type signature.
struct HostMethod {
    const char* className;
    const char* name;
    const char* signature;
};

// Every host method the module calls (all static, no arguments).
namespace HostMethods {
inline constexpr HostMethod showAdmobJNI{kHostActivityClass, "showAdmobJNI", "()V"};
inline constexpr HostMethod hideAdmobJNI{kHostActivityClass, "hideAdmobJNI", "()V"};
inline constexpr HostMethod showChartBoostJNI{kHostActivityClass, "showChartBoostJNI", "()V"};
inline constexpr HostMethod showAdmobInterstitialAdJNI{kHostActivityClass, "showAdmobInterstitialAdJNI", "()V"};
inline constexpr HostMethod showMessage{kHostActivityClass, "showMessage", "()V"};
inline constexpr HostMethod showCBRewardJNI{kHostActivityClass, "showCBRewardJNI", "()V"};
inline constexpr HostMethod startAudioRecord{kHostActivityClass, "startAudioRecord", "()V"};
inline constexpr HostMethod stopAudioRecord{kHostActivityClass, "stopAudioRecord", "()V"};
inline constexpr HostMethod getSDPictures{kHostActivityClass, "getSDPictures", "()Ljava/lang/String;"};
inline constexpr HostMethod savePrintScreen{kHostActivityClass, "savePrintScreen", "()V"};
inline constexpr HostMethod sharePrintScreen{kHostActivityClass, "sharePrintScreen", "()V"};
inline constexpr HostMethod sendEmailPrintScreen{kHostActivityClass, "sendEmailPrintScreen", "()V"};
}  // namespace HostMethods

class HostContract {
public:
    virtual ~HostContract() = default;

    // Calls a static method with signature "()V". Returns false when the host
    // has no method of that class, name and signature (nothing was called).
    virtual bool callStaticVoidMethod(const std::string& className, const std::string& method,
                                      const std::string& signature) = 0;

    // Calls a static method returning a string. Returns false when the host
    // has no such method; `out` is then left empty. A host that has the method
    // may still return an empty string.
    virtual bool callStaticStringMethod(const std::string& className, const std::string& method,
                                        const std::string& signature, std::string& out) = 0;
};
