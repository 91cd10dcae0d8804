/*
 * Turns the game's calls out into calls of static Java methods. Each call gets the thread's
 * environment, attaching the thread if needed, then resolves class and method through two caches,
 * calls, and clears whatever the Java side threw. The caches hold failures as null entries, so a
 * missing class or method costs one lookup and one warning. They have no lock, so calls must not
 * overlap on several threads.
 */
#include "JniHost.h"

#include "engine/core/log.h"

namespace {

constexpr const char* kTag = "jvm";

// Detaches a thread that JniHost attached when that thread ends.
struct AttachedThread {
    JavaVM* vm = nullptr;
    // vm is set only on threads that currentEnv() attached; a thread the JVM already knew keeps
    // null here and is left attached.
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local AttachedThread tAttached;

}  // namespace

// Copies the characters out, so the result stays valid after the Java string is released.
std::string javaString(JNIEnv* env, jstring s) {
    const char* chars = s ? env->GetStringUTFChars(s, nullptr) : nullptr;
    if (!chars) return {};
    std::string out(chars);
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

JniHost::~JniHost() {
    JNIEnv* env = nullptr;
    if (vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return;  // the JVM is going away
    for (auto& [name, clazz] : classes_)
        if (clazz) env->DeleteGlobalRef(clazz);
}

JNIEnv* JniHost::currentEnv() {
    JNIEnv* env = nullptr;
    jint got = vm_->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) {
        ENG_WARN(kTag, "no JNI environment on this thread (GetEnv gave %d): the host call is skipped", got);
        return nullptr;
    }
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("lumora-main"), nullptr};
    // Attached as a daemon, so the JVM does not wait for this thread when it shuts down.
    if (vm_->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        ENG_WARN(kTag, "could not attach this thread to the JVM: the host call is skipped");
        return nullptr;
    }
    tAttached.vm = vm_;
    return env;
}

void JniHost::resolveClass(JNIEnv* env, const std::string& className) { findClass(env, className); }

jclass JniHost::findClass(JNIEnv* env, const std::string& className) {
    auto known = classes_.find(className);
    // A known class may be null, meaning an earlier search failed; it is not searched for again.
    if (known != classes_.end()) return known->second;
    jclass global = nullptr;
    if (jclass local = env->FindClass(className.c_str())) {
        // A local reference ends with the native call that made it and is valid on one thread
        // only; the cache outlives both, so it needs a global one.
        global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    } else {
        env->ExceptionClear();  // NoClassDefFoundError
        ENG_WARN(kTag, "the host has no class %s: its calls are skipped", className.c_str());
    }
    classes_[className] = global;
    return global;
}

JniHost::Target JniHost::lookup(JNIEnv* env, const std::string& className, const std::string& method,
                                const std::string& signature) {
    jclass clazz = findClass(env, className);
    if (!clazz) return {nullptr, nullptr};
    // The signature is part of the key because Java methods can be overloaded: run in a/B taking
    // nothing gives "a/B.run ()V".
    const std::string key = className + "." + method + " " + signature;
    auto known = methods_.find(key);
    if (known != methods_.end()) return {clazz, known->second};
    jmethodID id = env->GetStaticMethodID(clazz, method.c_str(), signature.c_str());
    if (!id) {
        env->ExceptionClear();  // NoSuchMethodError
        ENG_WARN(kTag, "the host has no static method %s%s in %s: its calls are skipped", method.c_str(),
                 signature.c_str(), className.c_str());
    }
    // Method ids need no reference of their own: they stay valid while the class is loaded, which
    // the global reference in classes_ ensures.
    methods_[key] = id;
    return {clazz, id};
}

bool JniHost::clearException(JNIEnv* env, const std::string& call) {
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return false;
    // Must come before the calls below: JNI allows very few functions while an exception is
    // pending, and toString is not among them.
    env->ExceptionClear();
    std::string what = "(no description)";
    if (jclass type = env->GetObjectClass(thrown)) {
        jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
        jstring text = toString ? static_cast<jstring>(env->CallObjectMethod(thrown, toString)) : nullptr;
        if (env->ExceptionCheck()) {
            env->ExceptionClear();  // toString itself threw: keep the placeholder
        } else if (text) {
            what = javaString(env, text);
        }
        if (text) env->DeleteLocalRef(text);
        env->DeleteLocalRef(type);
    }
    env->DeleteLocalRef(thrown);
    ENG_WARN(kTag, "the host's %s threw %s: cleared, the game goes on", call.c_str(), what.c_str());
    return true;
}

bool JniHost::callStaticVoidMethod(const std::string& className, const std::string& method,
                                   const std::string& signature) {
    JNIEnv* env = currentEnv();
    if (!env) return false;
    Target t = lookup(env, className, method, signature);
    if (!t.method) return false;
    env->CallStaticVoidMethod(t.clazz, t.method);
    clearException(env, method);
    // True means the method was found and called, even if it threw.
    return true;
}

bool JniHost::callStaticStringMethod(const std::string& className, const std::string& method,
                                     const std::string& signature, std::string& out) {
    // Emptied first, so a skipped call or an exception leaves "" and not the caller's old text.
    out.clear();
    JNIEnv* env = currentEnv();
    if (!env) return false;
    Target t = lookup(env, className, method, signature);
    if (!t.method) return false;
    auto result = static_cast<jstring>(env->CallStaticObjectMethod(t.clazz, t.method));
    if (!clearException(env, method)) out = javaString(env, result);
    // Freed by hand because a natively attached thread does not return to Java, which is what
    // would release its local references.
    if (result) env->DeleteLocalRef(result);
    return true;
}
